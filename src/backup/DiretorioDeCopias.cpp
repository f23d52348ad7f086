#include "backup/DiretorioDeCopias.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "CabecalhoDeCopia.h"
#include "DiretorioTrancado.h"
#include "FormatoDeCopia.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace fs = std::filesystem;

namespace caldoria {

namespace {

// $VARIAVEL when it is an absolute path, or the folder under the user's home.
fs::path DiretorioDoUsuario(const char* variavel, const fs::path& naCasa) {
  if (const char* xdg = std::getenv(variavel); xdg && *xdg == '/') return xdg;
  const char* casa = std::getenv("HOME");
  if (!casa || !*casa) {
    const passwd* usuario = getpwuid(getuid());
    casa = usuario ? usuario->pw_dir : "/tmp";
  }
  return fs::path(casa) / naCasa;
}

// The name without the copies' ending, this version's or the plain script's of earlier ones; empty
// for a name that ends otherwise.
std::string_view Raiz(std::string_view nome) {
  for (const std::string_view fim : {std::string_view(kExtensaoDaCopia), std::string_view(kExtensaoAntiga)})
    if (nome.ends_with(fim)) return nome.substr(0, nome.size() - fim.size());
  return {};
}

// The n of the names of the copies made before ranks, "<database>_<time>_<n>"; 1 without it.
int SequenciaAntiga(std::string_view raiz) {
  const std::string_view fim = raiz.substr(raiz.rfind('_') + 1);
  int n = 1;
  const auto [resto, erro] = std::from_chars(fim.data(), fim.data() + fim.size(), n);
  return erro == std::errc() && resto == fim.data() + fim.size() ? n : 1;
}

struct Guardada {
  DescricaoCopia descricao;
  uint64_t ordem = 0, bytes = 0;
};

// The copies in the folder, newest first: by rank, and the copies without one by their time.
std::vector<Guardada> Guardadas(const fs::path& pasta) {
  std::vector<Guardada> copias;
  std::error_code erro;
  for (const auto& entrada : fs::directory_iterator(pasta, erro)) {
    const std::string nome = entrada.path().filename().string();
    Guardada copia;
    if (!nome.starts_with('.') && !Raiz(nome).empty() && entrada.is_regular_file(erro) &&
        LerCabecalho(entrada.path(), copia.descricao)) {
      copia.ordem = OrdemDaCopia(entrada.path());
      copia.bytes = entrada.file_size(erro);
      copias.push_back(std::move(copia));
    }
  }
  std::sort(copias.begin(), copias.end(), [](const Guardada& a, const Guardada& b) {
    if (a.ordem != b.ordem) return a.ordem > b.ordem;
    if (a.descricao.data != b.descricao.data) return a.descricao.data > b.descricao.data;
    return SequenciaAntiga(Raiz(a.descricao.arquivo.filename().string())) >
           SequenciaAntiga(Raiz(b.descricao.arquivo.filename().string()));
  });
  return copias;
}

// A size in bytes, or followed by K, M or G (and B, optionally); nothing when it is no size.
std::optional<uint64_t> LerTamanho(std::string_view texto) {
  uint64_t valor = 0;
  const auto [resto, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (erro != std::errc() || resto == texto.data()) return std::nullopt;
  std::string unidade(resto, texto.data() + texto.size());
  for (char& c : unidade) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (unidade.size() == 2 && unidade[1] == 'B') unidade.resize(1);
  int deslocamento = 0;
  if (unidade == "K")
    deslocamento = 10;
  else if (unidade == "M")
    deslocamento = 20;
  else if (unidade == "G")
    deslocamento = 30;
  else if (!unidade.empty() && unidade != "B")
    return std::nullopt;
  if (deslocamento && valor > (UINT64_MAX >> deslocamento)) return std::nullopt;
  return valor << deslocamento;
}

// The settings file's text when it is a regular file: a FIFO put in its place would hold the run
// forever after its commit, and a device would never end.
std::string TextoDasConfiguracoes(const fs::path& arquivo) {
  std::string texto;
  const int fd = ::open(arquivo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return texto;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char bloco[4096];
    for (ssize_t n; texto.size() < (1u << 20) && (n = ::read(fd, bloco, sizeof bloco)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      texto.append(bloco, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return texto;
}

// Removes the partial copies no writer holds any more: each writer holds its own locked until it ends.
void RemoverParciais(const fs::path& pasta) {
  std::error_code erro;
  for (const auto& entrada : fs::directory_iterator(pasta, erro)) {
    const std::string nome = entrada.path().filename().string();
    if (!nome.starts_with('.') || !nome.ends_with(kSufixoParcial)) continue;
    const int fd = ::open(entrada.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(entrada.path().c_str());
    ::close(fd);
  }
}

}  // namespace

DiretorioTrancado::DiretorioTrancado(const fs::path& pasta)
    : fd_(::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category());
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int erro = errno;
    ::close(fd_);
    throw std::system_error(erro, std::generic_category());
  }
}

DiretorioTrancado::~DiretorioTrancado() {
  ::close(fd_);
}

fs::path DiretorioDeCopias() {
  return DiretorioDoUsuario("XDG_DATA_HOME", ".local/share") / "conversor-caldoria" / "copias";
}

fs::path ArquivoDeConfiguracoes() {
  return DiretorioDoUsuario("XDG_CONFIG_HOME", ".config") / "conversor-caldoria" / "conversor-caldoria.conf";
}

LimitesDeCopias LimitesConfigurados(std::string* aviso) {
  LimitesDeCopias limites;
  const fs::path arquivo = ArquivoDeConfiguracoes();
  std::istringstream entrada(TextoDasConfiguracoes(arquivo));
  std::string secao;
  for (std::string linha; std::getline(entrada, linha);) {
    linha = Aparar(linha);
    if (linha.starts_with('[') && linha.ends_with(']')) {
      secao = Aparar(linha.substr(1, linha.size() - 2));
      continue;
    }
    const size_t igual = linha.find('=');
    if (secao != "copias" || igual == std::string::npos || Aparar(linha.substr(0, igual)) != "tamanho-maximo")
      continue;
    std::string valor = Aparar(linha.substr(igual + 1));
    if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"')
      valor = valor.substr(1, valor.size() - 2);
    if (const auto bytes = LerTamanho(valor)) {
      limites.bytes = *bytes;
    } else if (aviso) {
      const std::string caminho = arquivo.string();
      *aviso = Formatar(
          "A configuração copias/tamanho-maximo em %s não é um tamanho: \"%s\". Vale o padrão, 2G; escreva "
          "um número de bytes, ou seguido de K, M ou G (por exemplo, tamanho-maximo=500M).",
          {Utf8Valido(caminho) ? Utf8ParaWin1252(caminho) : caminho,
           Utf8Valido(valor) ? Utf8ParaWin1252(valor) : valor});
    }
  }
  return limites;
}

bool LerCabecalho(const fs::path& arquivo, DescricaoCopia& descricao) {
  EntradaDeCopia entrada;
  return entrada.Abrir(arquivo, descricao);
}

std::vector<DescricaoCopia> ListarCopias(const fs::path& pasta) {
  std::vector<DescricaoCopia> copias;
  for (Guardada& copia : Guardadas(pasta)) copias.push_back(std::move(copia.descricao));
  return copias;
}

uint64_t OrdemDaCopia(const fs::path& arquivo) {
  const std::string nome = arquivo.filename().string();
  const std::string_view raiz = Raiz(nome);
  const size_t ponto = raiz.rfind('.');
  if (ponto == std::string_view::npos) return 0;
  const std::string_view numero = raiz.substr(ponto + 1);
  uint64_t ordem = 0;
  const auto [resto, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), ordem);
  return erro == std::errc() && resto == numero.data() + numero.size() ? ordem : 0;
}

void ManterMaisNovas(const fs::path& pasta, const LimitesDeCopias& limites, const fs::path& feita) {
  std::optional<DiretorioTrancado> tranca;
  try {
    tranca.emplace(pasta);
  } catch (const std::system_error&) {
    return;  // no folder, nothing to prune
  }
  RemoverParciais(pasta);
  const auto copias = Guardadas(pasta);
  // The newest copy of each database and the one just made stay whatever they take; the others,
  // newest first, while there is room.
  std::map<std::string, size_t> vistas;
  std::vector<size_t> posicao(copias.size());
  std::vector<bool> fica(copias.size());
  uint64_t total = 0;
  for (size_t i = 0; i < copias.size(); ++i) {
    posicao[i] = vistas[copias[i].descricao.banco]++;
    fica[i] = posicao[i] == 0 || copias[i].descricao.arquivo == feita;
    if (fica[i]) total += copias[i].bytes;
  }
  bool cheia = false;
  std::error_code erro;
  for (size_t i = 0; i < copias.size(); ++i) {
    if (fica[i]) continue;
    if (posicao[i] < limites.porBanco) {
      cheia = cheia || copias[i].bytes > limites.bytes - std::min(total, limites.bytes);
      if (!cheia) {
        total += copias[i].bytes;
        continue;
      }
    }
    fs::remove(copias[i].descricao.arquivo, erro);
  }
}

}  // namespace caldoria
