#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "cli/Processo.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/PacoteDeTeste.h"
#include "platform/workbook/ods/EscritorOds.h"
#include "platform/workbook/xls/ConstrutorXls.h"
#include "support/ExcelDoTeste.h"
#include "support/ListaDeProdutos.h"
#include "support/ProcessoFilho.h"

namespace caldoria::test {
namespace {

namespace fs = std::filesystem;

class ComandosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta = fs::temp_directory_path() / ("caldoria-cli-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pasta);
    fs::create_directories(pasta);
  }
  void TearDown() override { fs::remove_all(pasta); }

  std::string Arquivo(const std::string& nome, const std::string& bytes) {
    const std::string caminho = (pasta / nome).string();
    GravarArquivo(caminho, bytes);
    return caminho;
  }

  std::string ListaDeProdutos(const std::vector<std::pair<std::string, std::string>>& produtos) {
    return Arquivo("produtos.csv", TextoListaDeProdutos(produtos));
  }

  fs::path pasta;
};

TEST_F(ComandosTest, ErrosDeUsoSaemComCodigoDois) {
  const std::string csv = ListaDeProdutos({{"A", "1"}});
  const std::vector<std::vector<std::string>> casos = {
      {"desconhecido"},
      {"--banco"},
      {"--banco", "x.fdb", "--aba", "1"},
      {"--planilha", "x.csv", "sobra"},
      {"converter"},
      {"converter", "--planilha", csv},
      {"converter", "--planilha", csv, "--banco"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--aba", "0"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--ultima-linha", "-1"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--ultima-linha", "12abc"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--ultima-linha", "1048577"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--ultima-linha", "2147483647"},
      {"converter", "--planilha", csv, "--sql", "x.sql", "--senha", "x"},
      {"planilha"},
      {"planilha", csv, "--ultima-linha", "3"},
      {"planilha", csv, "--aba", "1", "--ultima-linha", "1048577"},
  };
  for (const auto& caso : casos) {
    const Saida saida = Executar(caso);
    EXPECT_EQ(saida.codigo, 2) << ::testing::PrintToString(caso) << saida.err;
    EXPECT_NE(saida.err.find("\nExperimente 'conversor-caldoria"), std::string::npos) << saida.err;
  }
}

TEST_F(ComandosTest, SemTelaAJanelaRecusaEOsComandosNaoTocamNoQt) {
  const std::vector<std::string> semTela = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
  for (const auto& palavras : {std::vector<std::string>{}, {"--banco", "x.fdb", "--planilha", "x.csv"}}) {
    const Saida saida = Executar(palavras, semTela);
    EXPECT_EQ(saida.codigo, 2) << saida.err;
    EXPECT_NE(saida.err.find("não há tela para abrir a janela"), std::string::npos) << saida.err;
  }
  // A display that is named but unreachable: a command would fail at once if it reached for it.
  const std::string csv = ListaDeProdutos({{"A", "1"}});
  const Saida saida = Executar({"converter", "--planilha", csv, "--sql", Arquivo("saida.sql", "")},
                               {"DISPLAY=:99", "QT_QPA_PLATFORM=xcb", "QT_DEBUG_PLUGINS=1"});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.err.find("plugin"), std::string::npos) << saida.err;
}

TEST_F(ComandosTest, PlanilhaListaAsAbasEImprimeAsLinhasComEscapes) {
  const std::string csv = Arquivo("lista.csv", "a;\"b\tc\";d\\e\r\n;\"linha1\r\nlinha2\";\r\n\r\nÁgua;;\r\n");
  Saida saida = Executar({"planilha", csv});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "1\tlista\t4\t3\n");

  saida = Executar({"planilha", csv, "--aba", "1"});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "a\tb\\tc\td\\\\e\n\tlinha1\\r\\nlinha2\t\n\t\t\nÁgua\t\t\n");

  saida = Executar({"planilha", csv, "--aba", "1", "--ultima-linha", "6"});
  EXPECT_EQ(saida.out, "a\tb\\tc\td\\\\e\n\tlinha1\\r\\nlinha2\t\n\t\t\nÁgua\t\t\n\t\t\n\t\t\n");

  saida = Executar({"planilha", csv, "--aba", "2"});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_NE(saida.err.find("não existe"), std::string::npos) << saida.err;
}

// A sheet name holding a TAB, CR or LF (an xlsx or ods carries them as character references, an xls
// and a csv's file name as they are) keeps its record one line of four fields.
TEST_F(ComandosTest, PlanilhaEscapaOsNomesDasAbas) {
  const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const auto relacoes = [&](const std::string& corpo) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + corpo +
           "</Relationships>";
  };
  const std::vector<std::string> nomesXlsx = {"a&#9;b", "c&#10;d", "e&#13;f\\g", "Preço&#9;"};
  std::string abas, alvos;
  test::Partes partes;
  for (size_t i = 1; i <= nomesXlsx.size(); ++i) {
    const std::string n = std::to_string(i);
    abas += "<sheet name=\"" + nomesXlsx[i - 1] + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    alvos += "<Relationship Id=\"rId" + n + "\" Type=\"" + rels + "/worksheet\" Target=\"worksheets/sheet" +
             n + ".xml\"/>";
    partes.emplace_back("xl/worksheets/sheet" + n + ".xml",
                        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                        "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>");
  }
  partes.emplace_back("_rels/.rels", relacoes("<Relationship Id=\"rId1\" Type=\"" + rels +
                                              "/officeDocument\" Target=\"xl/workbook.xml\"/>"));
  partes.emplace_back(
      "xl/workbook.xml",
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rels +
          "\"><sheets>" + abas + "</sheets></workbook>");
  partes.emplace_back("xl/_rels/workbook.xml.rels", relacoes(alvos));
  const std::string xlsx = (pasta / "abas.xlsx").string();
  GravarZip(xlsx, partes);
  const std::string ods = (pasta / "abas.ods").string();
  GravarOds(ods, TabelaOds("h&#9;i&#10;j&#13;", LinhaOds(TextoOds("x"))));
  const std::string xls =
      Arquivo("abas.xls", xls::ArquivoComposto(xls::Fluxo({{"k\tl\\m", xls::Numero(0, 0, 1)}})).bytes);
  const std::string csv = Arquivo("n\to\rp\nq.csv", "x\n");

  const struct {
    std::string arquivo, lista;
  } casos[] = {
      {xlsx, "1\ta\\tb\t1\t1\n2\tc\\nd\t1\t1\n3\te\\rf\\\\g\t1\t1\n4\tPreço\\t\t1\t1\n"},
      {ods, "1\th\\ti\\nj\\r\t1\t1\n"},
      {xls, "1\tk\\tl\\\\m\t1\t1\n"},
      {csv, "1\tn\\to\\rp\\nq\t1\t1\n"},
  };
  for (const auto& caso : casos) {
    const Saida saida = Executar({"planilha", caso.arquivo});
    EXPECT_EQ(saida.codigo, 0) << caso.arquivo << saida.err;
    EXPECT_EQ(saida.out, caso.lista) << caso.arquivo;
  }
}

// Programs other than Excel may store a row after later ones (a MULRK after later rows, row 15
// before rows 11 to 13, a cell of row 3 after forty rows) and a row's cells from right to left:
// the printed rows are complete and in order, whatever rows are asked for.
TEST_F(ComandosTest, PlanilhaImprimeLinhasGravadasForaDeOrdem) {
  namespace x = xls;
  std::map<std::pair<int, int>, std::string> celulas;  // 1-based row and column
  std::string registros;
  const auto numero = [&](int linha, int coluna) {
    const int valor = 100 * linha + coluna;
    registros += x::Numero(static_cast<uint16_t>(linha - 1), static_cast<uint16_t>(coluna - 1), valor);
    celulas[{linha, coluna}] = std::to_string(valor);
  };
  numero(1, 1);
  numero(5, 1);
  registros += x::MulRk(1, 1, {7u << 2 | 2, 8u << 2 | 2});
  celulas[{2, 2}] = "7";
  celulas[{2, 3}] = "8";
  numero(15, 3);
  for (const int linha : {11, 12, 13}) numero(linha, 1);
  for (int linha = 16; linha <= 42; ++linha) numero(linha, 1 + linha % 3);
  numero(43, 3);  // a row's cells from right to left
  numero(43, 1);
  numero(3, 3);
  const std::string arquivo =
      Arquivo("desordem.xls", x::ArquivoComposto(x::Fluxo({{"Plan1", registros}})).bytes);
  const auto esperado = [&](int ate) {
    std::string tsv;
    for (int linha = 1; linha <= ate; ++linha) {
      for (int coluna = 1; coluna <= 3; ++coluna) {
        if (coluna > 1) tsv += '\t';
        const auto celula = celulas.find({linha, coluna});
        if (celula != celulas.end()) tsv += celula->second;
      }
      tsv += '\n';
    }
    return tsv;
  };
  for (const int ate : {42, 12, 2, 45}) {
    const Saida saida = Executar({"planilha", arquivo, "--aba", "1", "--ultima-linha", std::to_string(ate)});
    EXPECT_EQ(saida.codigo, 0) << saida.err;
    EXPECT_EQ(saida.out, esperado(ate)) << ate;
  }
  EXPECT_EQ(Executar({"planilha", arquivo, "--aba", "1"}).out, esperado(43));
}

// The rows of one reading wait until it has found the last used column, here in its last row: past
// 256 KB in a temporary file that leaves nothing behind, or, with no temporary folder to hold
// them, after a first reading for the last cell.
TEST_F(ComandosTest, PlanilhaLongaComAUltimaColunaNoFim) {
  constexpr int kLinhas = 40000;  // past 256 KB printed
  std::string csv, linhasOds, esperado;
  for (int linha = 1; linha <= kLinhas; ++linha) {
    const std::string n = std::to_string(linha);
    csv += n + ";xx\n";
    linhasOds += LinhaOds(TextoOds(n) + TextoOds("xx"));
    esperado += n + "\txx\t\t\t\n";
  }
  csv += ";;;;fim\n";
  const std::string vazia = "<table:table-cell/>";
  linhasOds += LinhaOds(vazia + vazia + vazia + vazia + TextoOds("fim"));
  esperado += "\t\t\t\tfim\n";
  const std::string ods = (pasta / "longa.ods").string();
  GravarOds(ods, TabelaOds("Longa", linhasOds));
  const fs::path temporaria = pasta / "tmp";
  fs::create_directory(temporaria);
  for (const std::string& arquivo : {Arquivo("longa.csv", csv), ods}) {
    for (const fs::path& tmp : {temporaria, pasta / "nao-existe"}) {
      const Saida saida = Executar({"planilha", arquivo, "--aba", "1"}, {"TMPDIR=" + tmp.string()});
      EXPECT_EQ(saida.codigo, 0) << saida.err;
      EXPECT_TRUE(saida.out == esperado) << arquivo << ", " << tmp << ": " << saida.out.size() << " bytes, "
                                         << esperado.size() << " expected";
    }
  }
  EXPECT_TRUE(fs::is_empty(temporaria));
}

// An ods lists its sheets only in their content, which the printing reads once for both: a sheet
// past the last is refused as in the other formats, with nothing printed.
TEST_F(ComandosTest, PlanilhaDeAbaQueNaoExisteNaoImprimeNada) {
  const std::string ods = (pasta / "uma.ods").string();
  GravarOds(ods, TabelaOds("Plan1", LinhaOds(TextoOds("x") + TextoOds("y"))));
  const std::string xls =
      Arquivo("uma.xls", xls::ArquivoComposto(xls::Fluxo({{"Plan1", xls::Numero(0, 0, 1)}})).bytes);
  for (const std::string& arquivo : {ods, xls, Arquivo("uma.csv", "x\n")}) {
    const Saida saida = Executar({"planilha", arquivo, "--aba", "2"});
    EXPECT_EQ(saida.codigo, 1) << arquivo;
    EXPECT_EQ(saida.out, "") << arquivo;
    EXPECT_EQ(saida.err, "A planilha número 2 não existe: a pasta tem 1 planilha(s).\n") << arquivo;
  }
  const Saida saida = Executar({"planilha", ods, "--aba", "1"});
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "x\ty\n");
}

// An error value fails the printing as it fails a conversion, and a line says where the cell is;
// the rows before it are printed.
TEST_F(ComandosTest, PlanilhaComCelulaDeErroDizOnde) {
  namespace x = xls;
  const std::string registros =
      x::Numero(0, 0, 1) + x::Numero(1, 0, 2) + x::BoolErr(1, 5, 0x2A, true) + x::Numero(2, 0, 3);
  const std::string arquivo =
      Arquivo("erro.xls", x::ArquivoComposto(x::Fluxo({{"Produtos", registros}})).bytes);
  const Saida saida = Executar({"planilha", arquivo, "--aba", "1"});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_EQ(saida.out, "1\t\t\t\t\t\n");
  EXPECT_EQ(saida.err,
            "Could not convert variant of type (Error) into type (String)\nAba 'Produtos', célula F2.\n");
}

TEST_F(ComandosTest, SqlEscreveOsTextosExatosDeUmaRodada) {
  const std::string csv = ListaDeProdutos({{"Água D'ÁGUA", "12.5"}, {"  Prego  ", ""}});
  const std::string script = (pasta / "saida.sql").string();
  const Saida saida = Executar({"converter", "--planilha", csv, "--sql", script});
  ASSERT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(saida.out, "Conversão concluída com sucesso!\nProdutos gravados: 2\n");

  const std::string texto = LerArquivo(script);
  EXPECT_EQ(
      texto.rfind("SET SQL DIALECT 1;\nDelete from PRODUTO;\n Insert Into Produto ( Produto.CODPROD, ", 0),
      0u)
      << texto.substr(0, 200);
  EXPECT_EQ(texto.substr(texto.size() - 12), ") ;\nCOMMIT;\n");
  // Windows-1252 bytes, quotes doubled, prices with a point, the second product at its defaults.
  EXPECT_NE(texto.find(" Values ( '000001', 'R', 'S', 'N', '', '', '', '\xC1gua D''\xC1GUA', "),
            std::string::npos);
  EXPECT_NE(texto.find(", 12.5, "), std::string::npos);
  EXPECT_NE(texto.find(" Values ( '000002', 'R', 'S', 'N', '', '', '', 'Prego', "), std::string::npos);
  size_t inserts = 0;
  for (size_t p = 0; (p = texto.find(" Insert Into Produto", p)) != std::string::npos; ++p) ++inserts;
  EXPECT_EQ(inserts, 2u);
}

// A list saved as "Unicode text" (UTF-16 LE behind its byte order mark, TAB between fields, CR LF,
// as Excel saves it), or in UTF-16 BE, gives the statements the same list gives in UTF-8.
TEST_F(ComandosTest, ListaEmUtf16ConverteComoEmUtf8) {
  std::string utf8 =
      TextoListaDeProdutos({{"Café 500g", "12,50"}, {"Açúcar \"cristal\"", "4,99"}, {"Pão € 😀", "1"}});
  std::replace(utf8.begin(), utf8.end(), ';', '\t');
  const auto script = [&](const std::string& lista) {
    const std::string csv = Arquivo("lista.csv", lista), sql = (pasta / "lista.sql").string();
    const Saida saida = Executar({"converter", "--planilha", csv, "--sql", sql});
    EXPECT_EQ(saida.codigo, 0) << saida.err;
    return LerArquivo(sql);
  };
  const std::string esperado = script(utf8);
  ASSERT_NE(esperado.find("'Caf\xE9 500g'"), std::string::npos) << esperado;
  for (const bool bigEndian : {false, true}) {
    std::string utf16 = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto unidade = [&](char32_t u) {
      const char alto = static_cast<char>(u >> 8), baixo = static_cast<char>(u & 0xFF);
      utf16 += bigEndian ? std::string{alto, baixo} : std::string{baixo, alto};
    };
    for (size_t i = 0; i < utf8.size();) {
      char32_t c = 0;
      i += LerCaractereUtf8(utf8, i, c);
      if (c < 0x10000) {
        unidade(c);
      } else {
        unidade(0xD800 + ((c - 0x10000) >> 10));
        unidade(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    }
    EXPECT_EQ(script(utf16), esperado) << (bigEndian ? "BE" : "LE");
  }
}

// After a run the program ends the Excel it was told to, the test's own copy here.
TEST_F(ComandosTest, RodadaEncerraOExcelDoAmbiente) {
  DiretorioDeProgramas programas;
  const auto excel = Dormir(programas.Copia(ExcelDoTeste()));
  const Saida saida = Executar(
      {"converter", "--planilha", ListaDeProdutos({{"A", "1"}}), "--sql", (pasta / "saida.sql").string()});
  ASSERT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(excel->SinalFinal(), SIGKILL);
}

TEST_F(ComandosTest, FalhaNumaLinhaNomeiaALinhaENaoDeixaScript) {
  const std::string csv = ListaDeProdutos({{"Bom", "1,5"}, {"Ruim", "abc"}});
  const std::string script = (pasta / "saida.sql").string();
  const Saida saida = Executar({"converter", "--planilha", csv, "--sql", script});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_EQ(saida.out, "");
  EXPECT_EQ(
      saida.err,
      "Houve um erro ao realizar a conversão. Motivo: \nA planilha tem 1 valor que não pode ser gravado; "
      "nenhum produto foi apagado. Corrija-o na planilha e converta de novo:\n"
      "Linha 10, coluna F, 'abc': o preço não é um número (escreva-o como 12,50).\n");
  EXPECT_FALSE(fs::exists(script));
  EXPECT_FALSE(fs::exists(script + ".parcial"));
}

TEST_F(ComandosTest, SqlEmDispositivosELigacoesEscreveSemSubstituirNada) {
  const std::string csv = ListaDeProdutos({{"A", "1"}});
  // A link to a file is written through, and stays a link.
  const fs::path alvo = pasta / "alvo.sql", ligacao = pasta / "ligacao.sql";
  fs::create_symlink(alvo, ligacao);
  Saida saida = Executar({"converter", "--planilha", csv, "--sql", ligacao.string()});
  ASSERT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_TRUE(fs::is_symlink(ligacao));
  EXPECT_EQ(LerArquivo(alvo.string()).rfind("SET SQL DIALECT 1;\n", 0), 0u);
  // A pipe gets the script as the run goes.
  const fs::path fifo = pasta / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string lido;
  std::thread leitor([&] { lido = LerArquivo(fifo.string()); });
  saida = Executar({"converter", "--planilha", csv, "--sql", fifo.string()});
  leitor.join();
  EXPECT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(lido, LerArquivo(alvo.string()));
  EXPECT_FALSE(fs::exists(pasta / "fifo.parcial"));
}

// The script on standard output, by "-" or by a name of the file standard output writes to: the
// script alone there, every message on standard error.
TEST_F(ComandosTest, ScriptNaSaidaPadraoMandaAsMensagensParaOErro) {
  const std::string csv = ListaDeProdutos({{"A", "1"}, {"B", "2"}});
  const std::string arquivo = (pasta / "saida.sql").string();
  ASSERT_EQ(Executar({"converter", "--planilha", csv, "--sql", arquivo}).codigo, 0);
  const std::string script = LerArquivo(arquivo);
  for (const char* nome : {"-", "/dev/stdout"}) {
    const Saida saida = Executar({"converter", "--planilha", csv, "--sql", nome});
    EXPECT_EQ(saida.codigo, 0) << nome << saida.err;
    EXPECT_EQ(saida.out, script) << nome;
    EXPECT_EQ(saida.err, "Conversão concluída com sucesso!\nProdutos gravados: 2\n") << nome;
  }
}

// A link is never written through before the run succeeds, nor is any name but the target's: the
// script waits in an unnamed file. A failed run leaves the folder as it was.
TEST_F(ComandosTest, ScriptNaoEscreveAtravesDeLigacoes) {
  const std::string boa = ListaDeProdutos({{"A", "1"}});
  const std::string ruim = Arquivo("ruim.csv", TextoListaDeProdutos({{"A", "abc"}}));
  const fs::path vitima = pasta / "vitima.txt", saida = pasta / "saida.sql";
  GravarArquivo(vitima.string(), "precioso");
  const auto conteudo = [&] {
    std::vector<std::string> nomes;
    for (const auto& entrada : fs::directory_iterator(pasta))
      nomes.push_back(entrada.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  };
  // The old side file's name, made a link to the victim beforehand.
  fs::create_symlink(vitima, pasta / "saida.sql.parcial");
  fs::create_symlink(vitima, pasta / "ligacao.sql");
  const auto antes = conteudo();
  for (const fs::path& alvo : {saida, pasta / "ligacao.sql"}) {
    EXPECT_EQ(Executar({"converter", "--planilha", ruim, "--sql", alvo.string()}).codigo, 1);
    EXPECT_EQ(LerArquivo(vitima.string()), "precioso");
    EXPECT_EQ(conteudo(), antes);
  }
  ASSERT_EQ(Executar({"converter", "--planilha", boa, "--sql", saida.string()}).codigo, 0);
  EXPECT_EQ(LerArquivo(vitima.string()), "precioso");
  const std::string script = LerArquivo(saida.string());
  // Through the link only on success, by replacing the file it names; the link stays a link.
  ASSERT_EQ(Executar({"converter", "--planilha", boa, "--sql", (pasta / "ligacao.sql").string()}).codigo, 0);
  EXPECT_TRUE(fs::is_symlink(pasta / "ligacao.sql"));
  EXPECT_EQ(LerArquivo(vitima.string()), script);
}

// A run killed halfway leaves nothing behind: the script never had a name.
TEST_F(ComandosTest, RodadaMortaNaoDeixaArquivo) {
  std::vector<std::pair<std::string, std::string>> produtos(200000, {"Produto de teste", "1.5"});
  const std::string csv = ListaDeProdutos(produtos);
  const fs::path saida = pasta / "saida.sql";
  {
    Processo rodada(CALDORIA_EXECUTAVEL,
                    {CALDORIA_EXECUTAVEL, "converter", "--planilha", csv, "--sql", saida.string()});
    // Until the script is being written: an open file of the folder that has no name.
    const auto escrevendo = [&] {
      std::error_code erro;
      for (fs::directory_iterator i("/proc/" + std::to_string(rodada.Pid()) + "/fd", erro), fim;
           !erro && i != fim; i.increment(erro)) {
        const std::string alvo = fs::read_symlink(i->path(), erro).string();
        if (alvo.rfind(pasta.string() + "/", 0) == 0 && alvo.find("(deleted)") != std::string::npos)
          return true;
      }
      return false;
    };
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!escrevendo() && rodada.EmExecucao() && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(rodada.EmExecucao()) << "a rodada terminou antes de ser interrompida";
  }  // SIGKILL: no chance to clean up
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
}

// A reader that goes away: a script that cannot be delivered fails; messages that cannot be after a
// commit are reported on standard error.
TEST_F(ComandosTest, SaidaFechadaEAvisada) {
  const std::string csv = ListaDeProdutos({{"A", "1"}});
  const Saida script = Executar({"converter", "--planilha", csv, "--sql", "-"}, {}, true);
  EXPECT_EQ(script.codigo, 1);
  EXPECT_NE(script.err.find("Não foi possível gravar o arquivo 'saída padrão'"), std::string::npos)
      << script.err;
  const Saida mensagens =
      Executar({"converter", "--planilha", csv, "--sql", (pasta / "s.sql").string()}, {}, true);
  EXPECT_EQ(mensagens.codigo, 0);
  EXPECT_NE(mensagens.err.find("a saída padrão foi fechada"), std::string::npos) << mensagens.err;
  EXPECT_TRUE(fs::exists(pasta / "s.sql"));
}

// What is not a regular file is refused at once: a device that never ends, a pipe nobody writes to.
TEST_F(ComandosTest, PlanilhaQueNaoEArquivoComumERecusadaNaHora) {
  const fs::path fifo = pasta / "lista.csv", zeros = pasta / "zeros.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", zeros);
  for (const fs::path& planilha : {fifo, zeros}) {
    const Saida saida =
        Executar({"converter", "--planilha", planilha.string(), "--sql", (pasta / "s.sql").string()});
    EXPECT_EQ(saida.codigo, 1) << planilha;
    EXPECT_NE(saida.err.find("não é um arquivo comum"), std::string::npos) << saida.err;
  }
}

TEST_F(ComandosTest, ArquivoQueNaoEPlanilhaTemMensagemClara) {
  const std::string html =
      Arquivo("pagina.xls", "<html><body><table><tr><td>1</td></tr></table></body></html>");
  const Saida saida = Executar({"converter", "--planilha", html, "--sql", (pasta / "s.sql").string()});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_NE(saida.err.find("pagina.xls"), std::string::npos) << saida.err;
  EXPECT_NE(saida.err.find("Houve um erro ao realizar a conversão. Motivo: \n"), std::string::npos);
}

}  // namespace
}  // namespace caldoria::test
