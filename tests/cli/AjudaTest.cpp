/*
 * Runs the conversor-caldoria command line through Executar and compares its exit code, standard
 * output and standard error with the text each request must give. Help and version requests must
 * answer on standard output with code 0, and usage errors must leave it empty and end with code 2.
 * Most runs get kSemTela, so that the outcome does not depend on the desktop the tests run on. The
 * tests that need files make a temporary folder of their own, and none relies on what another
 * leaves behind.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "cli/Processo.h"
#include "support/ListaDeProdutos.h"

namespace caldoria::test {
namespace {

namespace fs = std::filesystem;

// PlanilhaSozinhaPedeAJanela depends on these settings: it expects the refusal given when there is
// no screen.
const std::vector<std::string> kSemTela = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

// With "converter" the second line names 'conversor-caldoria converter --help'. Without a command
// the separating space goes too, leaving 'conversor-caldoria --help'.
std::string ErroDeUso(const std::string& mensagem, const std::string& comando = "") {
  return "conversor-caldoria: " + mensagem + "\nExperimente 'conversor-caldoria" +
         (comando.empty() ? "" : " " + comando) + " --help' para mais informações.\n";
}

TEST(AjudaTest, HelpDoProgramaEDeCadaComandoVaiParaASaidaPadrao) {
  // The first element spells out its type because the loop deduces the list's type from it; the
  // bare braces after it could not supply one.
  for (const auto& palavras : {std::vector<std::string>{"--help"}, {"-h"}, {"--banco", "x.fdb", "--help"}}) {
    const Saida saida = Executar(palavras, kSemTela);
    EXPECT_EQ(saida.codigo, 0) << saida.err;
    EXPECT_EQ(saida.err, "");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // output begins with this text.
    EXPECT_EQ(saida.out.rfind("Uso: conversor-caldoria [--banco BANCO]", 0), 0u) << saida.out;
    // The line break and indent before the name, and the space after it, make the match an entry
    // in the command list, not a mention inside a sentence.
    for (const char* comando : {"converter", "planilha", "restaurar", "copias"})
      EXPECT_NE(saida.out.find(std::string("\n  ") + comando + " "), std::string::npos) << comando;
  }
  for (const char* comando : {"converter", "planilha", "restaurar", "copias"}) {
    const Saida saida = Executar({comando, "--help"});
    EXPECT_EQ(saida.codigo, 0) << saida.err;
    EXPECT_EQ(saida.out.rfind(std::string("Uso: conversor-caldoria ") + comando + " ", 0), 0u) << saida.out;
    EXPECT_NE(saida.out.find("  -h, --help "), std::string::npos) << saida.out;
  }
}

// Each help word for word, as tests/cli/ajuda/ keeps it: the help is composed from the options'
// declarations, and this is what it must compose.
TEST(AjudaTest, AjudaDeCadaComandoPalavraPorPalavra) {
  // The empty name stands for the program itself, whose expected text is in programa.txt.
  for (const std::string comando : {"", "converter", "planilha", "restaurar", "copias"}) {
    std::ifstream arquivo(CALDORIA_SOURCE_DIR "/tests/cli/ajuda/" + (comando.empty() ? "programa" : comando) +
                          ".txt");
    std::ostringstream esperada;
    esperada << arquivo.rdbuf();
    // A missing file also reads as empty text. The assertion ends the whole test here, so the
    // commands after it are not tried.
    ASSERT_FALSE(esperada.str().empty()) << comando;
    for (const char* pedido : {"--help", "-h"}) {
      std::vector<std::string> palavras = {pedido};
      if (!comando.empty()) palavras.insert(palavras.begin(), comando);
      const Saida saida = Executar(palavras, kSemTela);
      EXPECT_EQ(saida.codigo, 0) << saida.err;
      EXPECT_EQ(saida.out, esperada.str()) << comando << " " << pedido;
    }
  }
}

// GNU's order: --help and --version answer before anything is checked or done, wherever they stand
// among the options.
TEST(AjudaTest, HelpNoMeioDasOpcoesNaoFazMaisNada) {
  const std::string pasta = fs::temp_directory_path() / ("caldoria-ajuda-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  // The list and the script path give converter real work to do, so the script's absence
  // afterwards shows that --help came first.
  const std::string csv = GravarListaDeProdutos(pasta + "/lista.csv", {{"A", "1"}});
  const std::string script = pasta + "/saida.sql";
  const Saida saida = Executar({"converter", "--planilha", csv, "--sql", script, "--help"});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out.rfind("Uso: conversor-caldoria converter ", 0), 0u) << saida.out;
  EXPECT_FALSE(fs::exists(script));
  EXPECT_EQ(Executar({"restaurar", "--version"}).out.rfind("conversor-caldoria " CALDORIA_VERSAO "\n", 0),
            0u);
  fs::remove_all(pasta);
}

TEST(AjudaTest, VersaoComoAsFerramentasGnu) {
  for (const auto& palavras : {std::vector<std::string>{"--version"}, {"converter", "--version"}}) {
    const Saida saida = Executar(palavras, kSemTela);
    EXPECT_EQ(saida.codigo, 0) << saida.err;
    EXPECT_EQ(saida.out, "conversor-caldoria " CALDORIA_VERSAO
                         "\n"
                         "Copyright (C) 2026 os desenvolvedores do Conversor Caldoria.\n");
  }
}

// A usage error names the word at fault and points to the help of the command it was given to.
TEST(AjudaTest, ErroDeUsoNomeiaOArgumentoEApontaParaAAjuda) {
  // Each case holds the words given, the message expected and the command whose help the second
  // line must suggest, empty for the program's own.
  const std::vector<std::tuple<std::vector<std::string>, std::string, std::string>> casos = {
      {{"converte"}, "comando desconhecido: converte", ""},
      {{"--senha", "x"}, "opção desconhecida: --senha", ""},
      {{"-x"}, "opção desconhecida: -x", ""},
      {{"--planilha", "a.csv", "b.csv"}, "argumento inesperado: b.csv", ""},
      {{"converter", "--planilha", "a.csv", "--sql", "x.sql", "--senha", "x"},
       "opção desconhecida: --senha",
       "converter"},
      {{"converter", "--planilha", "a.csv", "--banco"}, "falta o valor da opção --banco", "converter"},
      {{"converter", "--planilha", "a.csv", "--sql", "x.sql", "--sem-copia=sim"},
       "a opção --sem-copia não leva valor",
       "converter"},
      {{"converter", "--planilha=a.csv", "--aba", "1", "--aba", "2"}, "opção repetida: --aba", "converter"},
      {{"converter", "--planilha", "a.csv", "--sql", "x.sql", "--aba=0"},
       "--aba espera um número inteiro a partir de 1, não '0'",
       "converter"},
      {{"planilha"}, "falta a planilha", "planilha"},
      {{"planilha", "a.csv", "b.csv"}, "argumento inesperado: b.csv", "planilha"},
      {{"copias", "--banco"}, "falta o valor da opção --banco", "copias"},
  };
  for (const auto& [palavras, mensagem, comando] : casos) {
    const Saida saida = Executar(palavras, kSemTela);
    EXPECT_EQ(saida.codigo, 2) << ::testing::PrintToString(palavras);
    EXPECT_EQ(saida.out, "");
    EXPECT_EQ(saida.err, ErroDeUso(mensagem, comando));
  }
}

// The spellings GNU tools take: "--name=value", and "--" before words that are no options.
TEST(AjudaTest, ValorDepoisDoIgualEPalavrasDepoisDeDoisTracos) {
  const std::string pasta = fs::temp_directory_path() / ("caldoria-ajuda-gnu-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  // Two products are listed, but --ultima-linha=9 must leave only one recorded, which shows that
  // the value after the equals sign was used.
  const std::string csv = GravarListaDeProdutos(pasta + "/-lista.csv", {{"A", "1"}, {"B", "2"}});
  Saida saida =
      Executar({"converter", "--planilha=" + csv, "--sql=" + pasta + "/saida.sql", "--ultima-linha=9"});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "Conversão concluída com sucesso!\nProdutos gravados: 1\n");
  // A name that starts with '-' is read as a file after "--".
  const fs::path antes = fs::current_path();
  // The bare name has to start with '-', which a full path would not, so the run starts from
  // inside the folder. The working directory belongs to the whole process and is put back before
  // the folder is removed.
  fs::current_path(pasta);
  saida = Executar({"planilha", "--", "-lista.csv"});
  fs::current_path(antes);
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "1\t-lista\t10\t6\n");
  fs::remove_all(pasta);
}

// A desktop's "Open with" passes the workbook alone: the window is asked for, with it chosen.
TEST(AjudaTest, PlanilhaSozinhaPedeAJanela) {
  // Each file name has a slash or an extension, unlike "converte" in the usage errors, which is
  // taken for an unknown command.
  for (const auto& palavras :
       {std::vector<std::string>{"/tmp/lista.xlsx"}, {"lista.ods"}, {"--banco", "x.fdb", "./lista"}}) {
    const Saida saida = Executar(palavras, kSemTela);
    EXPECT_EQ(saida.codigo, 2);
    // Usage errors also end with code 2, so only the message shows that the window was asked for.
    EXPECT_NE(saida.err.find("não há tela para abrir a janela"), std::string::npos) << saida.err;
  }
}

}  // namespace
}  // namespace caldoria::test
