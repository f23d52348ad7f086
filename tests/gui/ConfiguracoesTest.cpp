#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/window/Janela.h"
#include "app/window/TFPrincipal.h"
#include "gui/DialogosRespondidos.h"
#include "support/BancoDeTeste.h"

namespace caldoria::test {
namespace {

namespace fs = std::filesystem;

// This process's own HOME and XDG_CONFIG_HOME, removed at its end: Qt learns where the settings are
// once, at the first settings file it opens by the program's name.
struct Casa {
  fs::path pasta = NovaPasta("caldoria-configuracoes");
  fs::path configuracoes = pasta / "config" / "conversor-caldoria";
  Casa() {
    setenv("HOME", pasta.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pasta / "config").c_str(), 1);
  }
  ~Casa() {
    std::error_code erro;
    fs::remove_all(pasta, erro);
  }
};
Casa& CasaDoTeste() {
  static Casa casa;
  return casa;
}

std::string Ler(const fs::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(entrada), {});
}

// The window's start and end, with its settings made as the program makes them.
void AbrirEFecharAJanela() {
  window::IdentificarAplicacao();
  window::Configuracoes configuracoes;
  DialogosRespondidos dialogos;
  {
    window::TFPrincipal janela(dialogos, *configuracoes);
    janela.show();
    QApplication::processEvents();
  }
  QApplication::processEvents();
}

// The start writes no setting, since none changes: whatever the settings name, a file of the
// operator's without the user name, a link to a file elsewhere, a FIFO, is left exactly as it was.
TEST(ConfiguracoesTest, PrimeiraPartidaNaoEscreveNadaNemAtravesDeLigacoes) {
  const fs::path pasta = CasaDoTeste().configuracoes, nome = pasta / "conversor-caldoria.conf";
  const fs::path fora = CasaDoTeste().pasta / "fora.conf";
  const std::string texto = "[copias]\nguardar=false\n";
  const struct {
    const char* caso;
    fs::file_type tipo;
  } casos[] = {{"arquivo", fs::file_type::regular},
               {"ligacao", fs::file_type::symlink},
               {"fifo", fs::file_type::fifo}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    std::ofstream(c.tipo == fs::file_type::regular ? nome : fora, std::ios::binary) << texto;
    if (c.tipo == fs::file_type::symlink) fs::create_symlink(fora, nome);
    if (c.tipo == fs::file_type::fifo) {
      ASSERT_EQ(mkfifo(nome.c_str(), 0600), 0);
    }

    AbrirEFecharAJanela();

    EXPECT_EQ(fs::symlink_status(nome).type(), c.tipo);
    if (c.tipo == fs::file_type::symlink) {
      EXPECT_EQ(fs::read_symlink(nome), fora);
    }
    if (c.tipo != fs::file_type::fifo) {
      EXPECT_EQ(Ler(c.tipo == fs::file_type::regular ? nome : fora), texto);
    }
    EXPECT_EQ(fs::symlink_status(fora).type(),
              c.tipo == fs::file_type::regular ? fs::file_type::not_found : fs::file_type::regular);
    fs::remove(fora);
  }
}

// A value that changes is written to a regular file of the user's own, and read, never written,
// through a link.
TEST(ConfiguracoesTest, ValorMudadoSoEGravadoNumArquivoComumProprio) {
  const fs::path pasta = CasaDoTeste().configuracoes, nome = pasta / "conversor-caldoria.conf";
  const fs::path fora = CasaDoTeste().pasta / "fora.conf";
  const std::string texto = "[copias]\nguardar=false\n";
  for (const bool ligacao : {false, true}) {
    SCOPED_TRACE(ligacao ? "ligacao" : "arquivo");
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    std::ofstream(ligacao ? fora : nome, std::ios::binary) << texto;
    if (ligacao) fs::create_symlink(fora, nome);
    {
      window::IdentificarAplicacao();
      window::Configuracoes configuracoes;
      EXPECT_FALSE((*configuracoes).value("copias/guardar", true).toBool());
      (*configuracoes).setValue("banco/usuario", "CAIXA1");
    }
    EXPECT_EQ(fs::symlink_status(nome).type(), ligacao ? fs::file_type::symlink : fs::file_type::regular);
    if (ligacao)
      EXPECT_EQ(Ler(fora), texto);
    else
      EXPECT_EQ(QSettings(QString::fromStdString(nome.string()), QSettings::IniFormat).value("banco/usuario"),
                "CAIXA1");
    fs::remove(fora);
  }
}

}  // namespace
}  // namespace caldoria::test
