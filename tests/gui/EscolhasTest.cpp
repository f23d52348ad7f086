#include <xlsxwriter.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/JanelaDeTeste.h"
#include "support/CriarBanco.h"
#include "support/ServidorDeTeste.h"

namespace caldoria::test {
namespace {

using Tipo = window::Dialogos::Tipo;
using Caixa = DialogosRespondidos::Caixa;

const Caixa kSucesso{Tipo::Informacao, Q("Conversão concluída com sucesso!")};
const Caixa kSemBanco{Tipo::Alerta, Q("Favor escolher o banco de dados do Ventora!")};

// A workbook of two worksheets, `nomes` (by default "Loja" and "Deposito"), with `primeira` and
// `segunda` products under eight heading rows.
std::string PastaDeDuasAbas(const std::string& caminho, int primeira, int segunda,
                            std::pair<const char*, const char*> nomes = {"Loja", "Deposito"}) {
  lxw_workbook* livro = workbook_new(caminho.c_str());
  const std::pair<const char*, int> abas[] = {{nomes.first, primeira}, {nomes.second, segunda}};
  for (const auto& [nome, produtos] : abas) {
    lxw_worksheet* aba = workbook_add_worksheet(livro, nome);
    for (int linha = 0; linha < 8; ++linha) worksheet_write_string(aba, linha, 0, "Cabecalho", nullptr);
    for (int i = 0; i < produtos; ++i) {
      worksheet_write_string(aba, 8 + i, 2, (std::string(nome) + " " + std::to_string(i + 1)).c_str(),
                             nullptr);
      worksheet_write_number(aba, 8 + i, 5, i + 1.25, nullptr);
    }
  }
  workbook_close(livro);
  return caminho;
}

// The dialog shows each pair of the filter as one of Qt's entries, its patterns in both cases.
TEST(FiltroQt, UmaEntradaPorParDoFiltro) {
  EXPECT_EQ(
      window::FiltroQt(Q("Planilha do MS Excel (*.xlsx;*.xls;*.csv;*.xlsm)|*.xlsx; *.xls;*.csv;*.xlsm|"
                         "Planilha OpenDocument (*.ods;*.fods)|*.ods;*.fods")),
      Q("Planilha do MS Excel (*.xlsx;*.xls;*.csv;*.xlsm) (*.XLSX *.xlsx *.XLS *.xls *.CSV *.csv *.XLSM "
        "*.xlsm);;Planilha OpenDocument (*.ods;*.fods) (*.ODS *.ods *.FODS *.fods)"));
  EXPECT_EQ(window::FiltroQt(Q("Banco Firebird (*.FB;*.FDB;*.GDB)|*.FB; *.FDB;*.GDB")),
            Q("Banco Firebird (*.FB;*.FDB;*.GDB) (*.FB *.fb *.FDB *.fdb *.GDB *.gdb)"));
}

class EscolhasTest : public JanelaTest {};

// Another file while connected: the tool disconnects and connects to it, and the box names it. A
// cancelled dialog changes nothing, and a file that is no database leaves the tool disconnected.
TEST_F(EscolhasTest, TrocarDeBancoNuncaDeixaACaixaMentir) {
  BancoDeTeste outro;
  EscolherPlanilha(Lista({{"Novo", "1"}}));
  EscolherBanco(banco.Caminho());
  EscolherBanco(outro.Caminho());
  EXPECT_EQ(Texto("CaminhoVentora"), QString::fromStdString(outro.Caminho()));
  dialogos.arquivos.push_back(QString());  // cancelled
  Clicar("btAbrirVentora");
  EXPECT_EQ(Texto("CaminhoVentora"), QString::fromStdString(outro.Caminho()));
  EscolherBanco(outro.Caminho());  // the same file again: still connected
  Converter();
  EXPECT_EQ(Produtos(outro.Conexao()), (std::vector<firebird::Banco::Linha>{{"000001", "Novo"}}));
  EXPECT_TRUE(Produtos(banco.Conexao()).empty());

  const std::string naoEBanco = banco.Pasta() + "/texto.fdb";
  std::ofstream(naoEBanco) << "isto não é um banco";
  EscolherBanco(naoEBanco);
  ASSERT_EQ(dialogos.caixas.size(), 2u);
  EXPECT_EQ(dialogos.caixas[1].tipo, Tipo::Erro);
  EXPECT_TRUE(Texto("CaminhoVentora").isEmpty());  // disconnected: no database to name
  Converter();
  EXPECT_EQ(dialogos.caixas.back(), kSemBanco);
  EXPECT_EQ(dialogos.filtros.front(),
            Q("Planilha do MS Excel (*.xlsx;*.xls;*.csv;*.xlsm)|*.xlsx;*.xls;*.csv;*.xlsm|"
              "Planilha OpenDocument (*.ods;*.fods)|*.ods;*.fods"));
  EXPECT_EQ(dialogos.filtros.back(), Q("Banco Firebird (*.FB;*.FDB;*.GDB)|*.FB; *.FDB;*.GDB"));
}

// The first worksheet is chosen and its last row proposed; the operator may choose another. A
// cancelled dialog keeps what was listed; another workbook replaces the list.
TEST_F(EscolhasTest, AbasEProposta) {
  EscolherBanco(banco.Caminho());
  const std::string pasta = PastaDeDuasAbas(banco.Pasta() + "/duas.xlsx", 3, 5);
  EscolherPlanilha(pasta);
  auto* abas = Achar<QComboBox>("MostraPlanilha");
  ASSERT_EQ(abas->count(), 2);
  EXPECT_EQ(abas->itemText(0), Q("Loja"));
  EXPECT_EQ(abas->itemText(1), Q("Deposito"));
  EXPECT_EQ(abas->currentIndex(), 0);
  EXPECT_EQ(Texto("NumLinha"), Q("11"));

  dialogos.arquivos.push_back(QString());
  Clicar("Btabrir");
  EXPECT_EQ(Texto("Caminho"), QString::fromStdString(pasta));
  EXPECT_EQ(abas->count(), 2);
  EXPECT_EQ(Texto("NumLinha"), Q("11"));

  abas->setCurrentIndex(1);
  Achar<QLineEdit>("NumLinha")->setText("13");
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas), std::vector<Caixa>{kSucesso});
  const auto produtos = Produtos(banco.Conexao());
  ASSERT_EQ(produtos.size(), 5u);
  EXPECT_EQ(produtos[4], (firebird::Banco::Linha{"000005", "Deposito 5"}));

  EscolherPlanilha(Lista({{"A", "1"}, {"B", "2"}}));
  EXPECT_EQ(abas->count(), 1);
  EXPECT_EQ(abas->currentIndex(), 0);
  EXPECT_EQ(Texto("NumLinha"), Q("10"));
}

// Choosing another worksheet proposes its own last used row, so the run writes that sheet's products.
TEST_F(EscolhasTest, OutraAbaPropoeASuaUltimaLinha) {
  EscolherBanco(banco.Caminho());
  EscolherPlanilha(PastaDeDuasAbas(banco.Pasta() + "/resumo.xlsx", 7, 20, {"Resumo", "Produtos"}));
  auto* abas = Achar<QComboBox>("MostraPlanilha");
  EXPECT_EQ(Texto("NumLinha"), Q("15"));
  QTest::keyClick(abas, Qt::Key_Down);  // as the operator moves through the list
  EXPECT_EQ(abas->currentText(), Q("Produtos"));
  EXPECT_EQ(Texto("NumLinha"), Q("28"));
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas), std::vector<Caixa>{kSucesso});
  const auto produtos = Produtos(banco.Conexao());
  ASSERT_EQ(produtos.size(), 20u);
  EXPECT_EQ(produtos.back(), (firebird::Banco::Linha{"000020", "Produtos 20"}));

  abas->setCurrentIndex(0);
  EXPECT_EQ(Texto("NumLinha"), Q("15"));
}

// The operator fixes the workbook in a spreadsheet program and presses the button again: the run
// reads the file as it is now, not as it was when it was chosen.
TEST_F(EscolhasTest, PlanilhaCorrigidaDepoisDeEscolhidaLidaDeNovo) {
  EscolherBanco(banco.Caminho());
  const std::string caminho = PastaDeDuasAbas(banco.Pasta() + "/lista.xlsx", 3, 5);
  EscolherPlanilha(caminho);
  EXPECT_EQ(Texto("NumLinha"), Q("11"));
  PastaDeDuasAbas(caminho, 2, 5);  // the third product taken out, the row box as it was
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas), std::vector<Caixa>{kSucesso});
  EXPECT_EQ(Produtos(banco.Conexao()), (std::vector<firebird::Banco::Linha>{
                                           {"000001", "Loja 1"}, {"000002", "Loja 2"}, {"000003", ""}}));
}

// A worksheet whose last row cannot be read is chosen as the workbook's first would be: the box
// keeps its text and takes the focus, for the operator to type the row.
TEST_F(EscolhasTest, AbaSemUltimaLinhaDeixaACaixaComoEstava) {
  const std::string caminho = PastaDeDuasAbas(banco.Pasta() + "/quebrada.xlsx", 3, 5);
  {
    zip_t* pacote = zip_open(caminho.c_str(), 0, nullptr);
    ASSERT_NE(pacote, nullptr);
    static const char kQuebrada[] = "<worksheet><sheetData><row";
    zip_source_t* fonte = zip_source_buffer(pacote, kQuebrada, sizeof kQuebrada - 1, 0);
    ASSERT_GE(zip_file_add(pacote, "xl/worksheets/sheet2.xml", fonte, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(pacote), 0);
  }
  EscolherPlanilha(caminho);
  auto* abas = Achar<QComboBox>("MostraPlanilha");
  ASSERT_EQ(abas->count(), 2);
  EXPECT_EQ(Texto("NumLinha"), Q("11"));
  Achar("btOK")->setFocus();
  abas->setCurrentIndex(1);
  EXPECT_EQ(Texto("NumLinha"), Q("11"));
  EXPECT_EQ(Foco(), Q("NumLinha"));
  EXPECT_TRUE(dialogos.caixas.empty());
}

// An error that escapes a handler is shown by the one top-level handler; the window goes on.
TEST_F(EscolhasTest, ErroDeUmaPlanilhaNaoDerrubaAJanela) {
  EscolherBanco(banco.Caminho());
  EscolherPlanilha(banco.Pasta() + "/nao-existe.xlsx");
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Erro);
  EXPECT_TRUE(dialogos.caixas[0].texto.contains(Q("nao-existe.xlsx")))
      << dialogos.caixas[0].texto.toStdString();
  EscolherPlanilha(Lista({{"A", "1"}}));
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas).back(), kSucesso);
}

// The window opens the names the command line opens, a folder with accents among them, and tells the
// operator what is wrong with those neither can open.
TEST_F(EscolhasTest, NomesDoBancoComoNaLinhaDeComando) {
  namespace fs = std::filesystem;
  const std::string pasta = banco.Pasta() + "/Área de Trabalho";
  fs::create_directory(pasta);
  const std::string comAcentos = pasta + "/lojão.fdb";
  CriarBanco(comAcentos, "SYSDBA", "", LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  EscolherBanco(comAcentos);
  EscolherPlanilha(Lista({{"Novo", "1"}}));
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas), std::vector<Caixa>{kSucesso});
  firebird::Banco acentos;
  acentos.DefinirNome(comAcentos);
  acentos.Conectar();
  EXPECT_EQ(Produtos(acentos), (std::vector<firebird::Banco::Linha>{{"000001", "Novo"}}));
  dialogos.caixas.clear();
  fs::create_symlink("laco-b", banco.Pasta() + "/laco-a");
  fs::create_symlink("laco-a", banco.Pasta() + "/laco-b");
  const std::string laco = banco.Pasta() + "/laco-a", doisPontos = banco.Pasta() + "/loja:b.fdb";
  EscolherBanco(laco);
  EscolherBanco(doisPontos);
  ASSERT_EQ(dialogos.caixas.size(), 2u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Erro);
  EXPECT_TRUE(dialogos.caixas[0].texto.startsWith(QString::fromStdString(
      "O caminho '" + laco + "' dá voltas em links simbólicos e não chega a arquivo nenhum.")))
      << dialogos.caixas[0].texto.toStdString();
  EXPECT_TRUE(dialogos.caixas[1].texto.startsWith(QString::fromStdString(
      "O Firebird não abre um banco de dados local com ':' no caminho ('" + doisPontos + "')")))
      << dialogos.caixas[1].texto.toStdString();
}

// A server that wants a password has it asked, hidden, for the user of the settings; it is never
// written anywhere.
class ServidorJanelaTest : public EscolhasTest {
 protected:
  void SetUp() override {
    EscolhasTest::SetUp();
    CALDORIA_EXIGIR_SERVIDOR(encontrado);
    servidor_ = encontrado;
    pasta_ = servidor_.NovaPasta();
    nome_ = servidor_.Prefixo() + pasta_ + "/janela.fdb";
    CriarBanco(nome_, "SYSDBA", servidor_.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
    unsetenv("ISC_PASSWORD");
  }
  void TearDown() override {
    EscolhasTest::TearDown();
    std::error_code ignorado;
    if (!pasta_.empty()) std::filesystem::remove_all(pasta_, ignorado);
  }

  ServidorDeTeste servidor_;
  std::string pasta_, nome_;
};

TEST_F(ServidorJanelaTest, PedeASenhaENaoAGuarda) {
  dialogos.senhas = {std::nullopt, QString("errada"), QString::fromStdString(servidor_.senha)};
  EscolherBanco(nome_);  // cancelled
  EscolherBanco(nome_);  // refused
  ASSERT_EQ(dialogos.caixas.size(), 2u);
  for (const Caixa& caixa : dialogos.caixas) {
    EXPECT_EQ(caixa.tipo, Tipo::Erro);
    EXPECT_TRUE(caixa.texto.startsWith(Q("O servidor recusou o usuário 'SYSDBA' ou a senha.")))
        << caixa.texto.toStdString();
  }
  EscolherBanco(nome_);
  EscolherPlanilha(Lista({{"Remoto", "3"}}));
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas).back(), kSucesso);
  EXPECT_EQ(dialogos.usuariosDaSenha, (std::vector<QString>{"SYSDBA", "SYSDBA", "SYSDBA"}));

  configuracoes.sync();
  const std::string arquivo = LerTexto(configuracoes.fileName().toStdString());
  EXPECT_EQ(configuracoes.allKeys(), QStringList{"banco/caminho"}) << arquivo;
  EXPECT_EQ(configuracoes.value("banco/caminho").toString(), QString::fromStdString(nome_));
  EXPECT_EQ(arquivo.find(servidor_.senha), std::string::npos);
  for (const Caixa& caixa : dialogos.caixas)
    EXPECT_FALSE(caixa.texto.contains(QString::fromStdString(servidor_.senha)));
}

TEST_F(ServidorJanelaTest, UsuarioVemDasConfiguracoes) {
  configuracoes.setValue("banco/usuario", "CAIXA1");
  dialogos.senhas = {QString("qualquer")};
  EscolherBanco(nome_);
  EXPECT_EQ(dialogos.usuariosDaSenha, std::vector<QString>{"CAIXA1"});
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_TRUE(dialogos.caixas[0].texto.startsWith(Q("O servidor recusou o usuário 'CAIXA1' ou a senha.")));
}

// A server's `host:path` typed in the box: Enter connects, the password asked as for a chosen name;
// the next start connects it again and asks the password again, since none is kept.
TEST_F(ServidorJanelaTest, NomeDigitadoDoServidorVoltaNaProximaPartida) {
  const QString nome = QString::fromStdString(nome_);
  dialogos.senhas = {QString::fromStdString(servidor_.senha)};
  Digitar("CaminhoVentora", nome);
  QTest::keyClick(Achar("CaminhoVentora"), Qt::Key_Return);
  EXPECT_TRUE(dialogos.caixas.empty()) << dialogos.caixas.front().texto.toStdString();
  EXPECT_TRUE(dialogos.filtros.empty());
  EXPECT_EQ(dialogos.usuariosDaSenha, std::vector<QString>{"SYSDBA"});
  EXPECT_EQ(Texto("CaminhoVentora"), nome);
  configuracoes.sync();
  EXPECT_EQ(configuracoes.value("banco/caminho").toString(), nome);
  EXPECT_EQ(LerTexto(configuracoes.fileName().toStdString()).find(servidor_.senha), std::string::npos);

  dialogos.senhas = {QString::fromStdString(servidor_.senha)};
  AbrirJanela();
  EXPECT_EQ(dialogos.usuariosDaSenha, (std::vector<QString>{"SYSDBA", "SYSDBA"}));
  EXPECT_EQ(Texto("CaminhoVentora"), nome);
  EscolherPlanilha(Lista({{"Digitado no servidor", "4"}}));
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas), std::vector<Caixa>{kSucesso});
  firebird::Banco remoto;
  remoto.DefinirNome(nome_);
  remoto.DefinirSenha(servidor_.senha);
  remoto.Conectar();
  EXPECT_EQ(Produtos(remoto), (std::vector<firebird::Banco::Linha>{{"000001", "Digitado no servidor"}}));
}

}  // namespace
}  // namespace caldoria::test
