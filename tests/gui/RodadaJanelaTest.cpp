#include <QClipboard>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/text/Erro.h"

#include "gui/JanelaDeTeste.h"
#include "support/ExcelDoTeste.h"
#include "support/ProcessoFilho.h"

namespace caldoria::test {
namespace {

using Tipo = window::Dialogos::Tipo;

const QString kSucesso = Q("Conversão concluída com sucesso!");

class RodadaJanelaTest : public JanelaTest {
 protected:
  std::vector<firebird::Banco::Linha> Tabela() { return Produtos(banco.Conexao()); }
  bool Ocupada() { return janela->EmExecucao(); }
};

// The whole job through the window: every phase and every row count seen on the screen in order,
// the success box over cleared progress, the controls back, the Excel processes ended after the box.
TEST_F(RodadaJanelaTest, ConverteComAsFasesVistasNaTela) {
  AbrirJanela(std::chrono::milliseconds(0));  // every row painted, to see each count
  Semear({"900001", "900002"});
  Preparar(Lista(Itens(20)));
  EXPECT_EQ(Achar<QComboBox>("MostraPlanilha")->count(), 1);
  EXPECT_EQ(Achar<QComboBox>("MostraPlanilha")->currentText(), Q("lista"));
  EXPECT_EQ(Texto("NumLinha"), Q("28"));
  EXPECT_EQ(Texto("CaminhoVentora"), QString::fromStdString(banco.Caminho()));

  DiretorioDeProgramas programas;
  const auto excel = Dormir(programas.Copia(ExcelDoTeste()));
  Quadro naCaixa;
  bool excelVivoNaCaixa = false, ocupadaNaCaixa = false;
  Pintura pintura(janela.get());
  dialogos.aoMostrar = [&](const DialogosRespondidos::Caixa&) {
    naCaixa = pintura.Agora();
    ocupadaNaCaixa = Ocupada();
    excelVivoNaCaixa = excel->EmExecucao();
  };
  Converter();

  ASSERT_EQ(Titulos(dialogos.caixas),
            (std::vector<DialogosRespondidos::Caixa>{{Tipo::Informacao, kSucesso}}));
  std::vector<Quadro> esperados;
  const QString carregando = Q("Carregando dados do Excel, aguarde!"),
                verificando = Q("Verificando Produtos, Aguarde!"),
                convertendo = Q("Convertendo Produtos, Aguarde!");
  for (int i = 1; i <= 28; ++i)
    esperados.push_back({carregando, QString("Processando Registro %1 de 28").arg(i),
                         QString("%1%").arg((i - 1) * 100 / 28), true});
  esperados.push_back({carregando, "Processando Registro 28 de 28", "100%", true});
  // Every row is checked (the count moves every 256 rows), then converted.
  esperados.push_back({verificando, "Processando Registro 1 de 28", "0%", true});
  for (int n = 1; n <= 20; ++n)
    esperados.push_back({convertendo, QString("Processando Registro %1 de 28").arg(n),
                         QString("%1%").arg((n - 1) * 100 / 28), true});
  esperados.push_back({convertendo, "Processando Registro 20 de 28", "71%", true});
  // What was painted, beside the frames between rows that the test does not need.
  std::vector<Quadro> vistos;
  for (const Quadro& q : pintura.quadros)
    if (std::find(esperados.begin(), esperados.end(), q) != esperados.end() &&
        (vistos.empty() || !(vistos.back() == q)))
      vistos.push_back(q);
  EXPECT_EQ(vistos, esperados);

  EXPECT_EQ(naCaixa, (Quadro{"", "", "0%", true}));
  EXPECT_TRUE(ocupadaNaCaixa);
  EXPECT_TRUE(excelVivoNaCaixa);
  EXPECT_EQ(excel->SinalFinal(), SIGKILL);
  EXPECT_FALSE(Ocupada());
  EXPECT_EQ(Foco(), Q("btOK"));
  EXPECT_EQ(pintura.Agora(), (Quadro{"", "", "0%", false}));

  const auto tabela = Tabela();
  ASSERT_EQ(tabela.size(), 20u);
  EXPECT_EQ(tabela.front(), (firebird::Banco::Linha{"000001", "Item 1"}));
  EXPECT_EQ(tabela.back(), (firebird::Banco::Linha{"000020", "Item 20"}));
}

// Refused rows: all of them in one error box over the check's last row, then cleared; the table as
// it was.
TEST_F(RodadaJanelaTest, FalhaMostraTodasAsRecusasEDeixaATabelaComoEstava) {
  Semear({"000007", "000008"});
  const auto antes = Tabela();
  Preparar(Lista({{"A", "R$ 5"}, {"B", "1"}, {"C", "1,2,3"}, {"D", "2"}, {"E", "dez"}}));
  Quadro naCaixa;
  Pintura pintura(janela.get());
  dialogos.aoMostrar = [&](const DialogosRespondidos::Caixa&) { naCaixa = pintura.Agora(); };
  Converter();
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Erro);
  EXPECT_EQ(dialogos.caixas[0].texto,
            Q("Houve um erro ao realizar a conversão. Motivo: \rA planilha tem 3 valores que não podem ser "
              "gravados; nenhum produto foi apagado. Corrija-os na planilha e converta de novo:\n"
              "Linha 9, coluna F, 'R$ 5': o preço não é um número (escreva-o como 12,50).\n"
              "Linha 11, coluna F, '1,2,3': o preço não é um número (escreva-o como 12,50).\n"
              "Linha 13, coluna F, 'dez': o preço não é um número (escreva-o como 12,50)."));
  EXPECT_EQ(naCaixa,
            (Quadro{Q("Verificando Produtos, Aguarde!"), "Processando Registro 5 de 13", "38%", true}));
  EXPECT_EQ(pintura.Agora(), (Quadro{"", "", "0%", false}));
  EXPECT_EQ(Tabela(), antes);
  EXPECT_FALSE(Ocupada());
}

// The three warnings, each with its focus move, and nothing converted.
TEST_F(RodadaJanelaTest, AvisosAntesDeConverter) {
  Semear({"000001"});
  EscolherBanco(banco.Caminho());
  Converter();
  Achar<QLineEdit>("NumLinha")->setText("12");
  Converter();
  // A workbook that cannot be opened leaves its path shown and no sheet chosen.
  const std::string estragada = banco.Pasta() + "/estragada.xlsx";
  std::ofstream(estragada) << "PK\x03\x04 nada";
  EscolherPlanilha(estragada);
  Converter();
  ASSERT_EQ(dialogos.caixas.size(), 4u);
  EXPECT_EQ(dialogos.caixas[0],
            (DialogosRespondidos::Caixa{
                Tipo::Alerta,
                Q("Favor informar o numero da linha onde o último registro se encontra na planilha")}));
  EXPECT_EQ(
      dialogos.caixas[1],
      (DialogosRespondidos::Caixa{Tipo::Alerta, Q("Favor informar o caminho do arquivo a ser convertido!")}));
  EXPECT_EQ(dialogos.caixas[2].tipo, Tipo::Erro);  // the workbook's own error
  EXPECT_EQ(dialogos.caixas[3], (DialogosRespondidos::Caixa{
                                    Tipo::Alerta, Q("Favor selecionar uma planilha para ser convertida!")}));
  EXPECT_EQ(Foco(), Q("MostraPlanilha"));
  EXPECT_EQ(Texto("Caminho"), QString::fromStdString(estragada));
  EXPECT_EQ(Tabela().size(), 1u);
}

TEST_F(RodadaJanelaTest, FocoDeCadaAviso) {
  Converter();
  EXPECT_EQ(Foco(), Q("NumLinha"));
  Achar<QLineEdit>("NumLinha")->setText("12");
  Converter();
  EXPECT_EQ(Foco(), Q("Btabrir"));
  EXPECT_EQ(dialogos.caixas.size(), 2u);
}

// Esc, "Sair" and the close button do nothing during a run, in either phase, and work after it.
TEST_F(RodadaJanelaTest, FecharRecusadoDuranteARodada) {
  AbrirJanela(std::chrono::milliseconds(0));
  Preparar(Lista(Itens(30)));
  int tentativas = 0;
  QTimer tentar;
  QObject::connect(&tentar, &QTimer::timeout, [&] {
    if (!Ocupada()) return;
    ++tentativas;
    QTest::keyClick(Achar("NumLinha"), Qt::Key_Escape);
    Clicar("btSair");
    janela->close();
  });
  tentar.start(0);
  Converter();
  tentar.stop();
  EXPECT_GT(tentativas, 10);
  EXPECT_TRUE(janela->isVisible());
  EXPECT_EQ(Titulos(dialogos.caixas),
            (std::vector<DialogosRespondidos::Caixa>{{Tipo::Informacao, kSucesso}}));
  EXPECT_EQ(Tabela().size(), 30u);
  QTest::keyClick(Achar("NumLinha"), Qt::Key_Escape);
  EXPECT_FALSE(janela->isVisible());
}

// A second run replaces the first's products; the window needs nothing in between.
TEST_F(RodadaJanelaTest, SegundaRodadaDepoisDaPrimeira) {
  Preparar(Lista(Itens(5)));
  Converter();
  EscolherPlanilha(Lista({{"Outro", "2"}}, "outra.csv"));
  EXPECT_EQ(Texto("NumLinha"), Q("9"));
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas), (std::vector<DialogosRespondidos::Caixa>{
                                          {Tipo::Informacao, kSucesso}, {Tipo::Informacao, kSucesso}}));
  EXPECT_EQ(Tabela(), (std::vector<firebird::Banco::Linha>{{"000001", "Outro"}}));
}

// Every run copies the products it replaces, without a word in the window, unless the setting says
// otherwise.
TEST_F(RodadaJanelaTest, CadaRodadaGuardaUmaCopiaEmSilencio) {
  const std::filesystem::path copias = banco.Pasta() + "/dados/conversor-caldoria/copias";
  const auto quantas = [&] {
    return std::filesystem::exists(copias) ? std::distance(std::filesystem::directory_iterator(copias),
                                                           std::filesystem::directory_iterator())
                                           : 0;
  };
  Preparar(Lista(Itens(5)));
  Converter();
  Converter();
  EXPECT_EQ(quantas(), 2);
  configuracoes.setValue("copias/guardar", false);
  Converter();
  EXPECT_EQ(quantas(), 2);
  EXPECT_EQ(Titulos(dialogos.caixas),
            (std::vector<DialogosRespondidos::Caixa>(3, {Tipo::Informacao, kSucesso})));
}

// A gauge of maximum 0 shows 0%, not a busy bar.
TEST_F(RodadaJanelaTest, BarraDeMaximoZeroMostraZeroPorcento) {
  Apresentacao& tela = *janela;
  tela.MaximoBarra(0);
  tela.PosicaoBarra(0);
  auto* barra = Achar<QProgressBar>("Barra");
  EXPECT_LT(barra->minimum(), barra->maximum());
  EXPECT_EQ(barra->text(), Q("0%"));
}

// A long call of the run goes to a thread of its own while the window goes on with its events; what
// the call throws comes back, and Esc does not reach for the database meanwhile.
TEST_F(RodadaJanelaTest, EsperaLongaMantemAJanelaViva) {
  Apresentacao& tela = *janela;
  int passos = 0;
  QTimer contar;
  QObject::connect(&contar, &QTimer::timeout, [&] {
    ++passos;
    QTest::keyClick(Achar("NumLinha"), Qt::Key_Escape);
  });
  contar.start(5);
  std::thread::id onde;
  tela.Aguardar([&] {
    onde = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  contar.stop();
  EXPECT_NE(onde, std::this_thread::get_id());
  EXPECT_GT(passos, 5);
  EXPECT_TRUE(janela->isVisible());
  EXPECT_THROW(tela.Aguardar([] { throw Erro("recusado"); }), Erro);
}

}  // namespace
}  // namespace caldoria::test
