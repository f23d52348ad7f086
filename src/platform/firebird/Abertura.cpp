#include "Abertura.h"

#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "Explicacao.h"

namespace caldoria::firebird {

namespace {

// The embedded engine keeps its lock files in /tmp/firebird, which a local server's package gives to
// its own user. An ordinary user then gets a folder of their own for them (the database file itself
// is locked by the engine that opens it, whichever lock folder it uses), unless FIREBIRD_LOCK says.
void PrepararDiretorioDeTravas() {
  static std::once_flag feito;
  std::call_once(feito, [] {
    if (std::getenv("FIREBIRD_LOCK") != nullptr || geteuid() == 0) return;
    const char* padrao = "/tmp/firebird";
    struct stat info {};
    if (stat(padrao, &info) != 0 || access(padrao, W_OK | X_OK) == 0) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string pasta = runtime != nullptr && *runtime == '/'
                                  ? std::string(runtime) + "/firebird"
                                  : "/tmp/firebird-" + std::to_string(geteuid());
    mkdir(pasta.c_str(), 0700);
    // Only a folder of this user's alone, never one somebody else made or a link.
    if (lstat(pasta.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0)
      return;
    setenv("FIREBIRD_LOCK", (pasta + "/").c_str(), 1);
  });
}

// Names go to the client library as the UTF-8 the window and the command line hand over, whatever the
// process's locale: the parameter block says so, and the library, which converts a file name from
// UTF-8 to the character type's codeset and back before it opens the file, finds a UTF-8 one on the
// calling thread. (It learns the codeset once, at its first name: a call of this layer.) C.UTF-8 is
// part of every Debian system, whichever locales are generated; the process's own locale is left as
// it is.
class NomesEmUtf8 {
 public:
  NomesEmUtf8() : antes_(utf8_ ? uselocale(utf8_) : nullptr) {}
  ~NomesEmUtf8() {
    if (antes_) uselocale(antes_);
  }
  NomesEmUtf8(const NomesEmUtf8&) = delete;
  NomesEmUtf8& operator=(const NomesEmUtf8&) = delete;

 private:
  static inline const locale_t utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  locale_t antes_;
};

}  // namespace

// The parameter block that held the password is wiped before it goes.
Posse<IAttachment> Abrir(const std::string& nome, const std::string& usuario, const Senha* senha, bool criar,
                         std::chrono::seconds tempoLimite) {
  ConferirNomeLocal(nome);
  return Chamar([&](ThrowStatusWrapper* s) {
    Posse<IXpbBuilder> dpb(Mestre()->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::DPB, nullptr, 0));
    PrepararDiretorioDeTravas();
    Posse<IProvider> provedor(Mestre()->getDispatcher());
    dpb->insertTag(s, isc_dpb_utf8_filename);  // the name, the user and the password alike
    dpb->insertInt(s, isc_dpb_sql_dialect, kDialeto);
    dpb->insertString(s, isc_dpb_user_name, usuario.c_str());
    dpb->insertInt(s, isc_dpb_connect_timeout, static_cast<int>(tempoLimite.count()));
    if (criar) {
      dpb->insertInt(s, isc_dpb_page_size, 8192);
      dpb->insertString(s, isc_dpb_set_db_charset, "NONE");
    }
    if (senha) dpb->insertString(s, isc_dpb_password, senha->c_str());
    const unsigned tamanho = dpb->getBufferLength(s);
    const unsigned char* buffer = dpb->getBuffer(s);
    struct Apagar {
      const unsigned char* buffer;
      unsigned tamanho;
      // The builder's own memory, which it frees without wiping.
      ~Apagar() { explicit_bzero(const_cast<unsigned char*>(buffer), tamanho); }
    } apagar{buffer, tamanho};
    const NomesEmUtf8 utf8;
    return Posse<IAttachment>(criar ? provedor->createDatabase(s, nome.c_str(), tamanho, buffer)
                                    : provedor->attachDatabase(s, nome.c_str(), tamanho, buffer));
  });
}

}  // namespace caldoria::firebird
