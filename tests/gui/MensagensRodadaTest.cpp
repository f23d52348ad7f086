#include <sys/stat.h>

#include <QClipboard>
#include <filesystem>
#include <fstream>

#include "gui/JanelaDeTeste.h"

namespace caldoria::test {
namespace {

using Tipo = window::Dialogos::Tipo;
using Caixa = DialogosRespondidos::Caixa;

const QString kMotivo = Q("Houve um erro ao realizar a conversão. Motivo: \r");

// The run's messages as the window shows them: the same lines as the command line's (tests/cli
// MensagensRodadaTest), in its boxes.
class MensagensRodadaJanelaTest : public JanelaTest {
 protected:
  size_t Tabela() { return Produtos(banco.Conexao()).size(); }
  // A sheet "curta" of ten rows, four columns each: two products without a price's column.
  std::string Curta() {
    const std::string caminho = banco.Pasta() + "/curta.csv";
    std::ofstream arquivo(caminho);
    for (int i = 0; i < 10; ++i) arquivo << "a;b;Item;d\n";
    return caminho;
  }
};

// Without a database the run says so after the other warnings and before anything is read.
TEST_F(MensagensRodadaJanelaTest, SemBancoAvisaAntesDeLer) {
  EscolherPlanilha(Lista(Itens(3)));
  Pintura pintura(janela.get());
  Converter();
  EXPECT_EQ(dialogos.caixas,
            (std::vector<Caixa>{{Tipo::Alerta, Q("Favor escolher o banco de dados do Ventora!")}}));
  EXPECT_EQ(Foco(), Q("btAbrirVentora"));
  for (const Quadro& q : pintura.quadros) EXPECT_FALSE(q.ocupado) << q.status.toStdString();
  EXPECT_EQ(pintura.Agora(), (Quadro{"...", "", "0%", false}));
}

TEST_F(MensagensRodadaJanelaTest, PoucasColunas) {
  Semear({"000001"});
  Preparar(Curta());
  Converter();
  EXPECT_EQ(dialogos.caixas,
            (std::vector<Caixa>{
                {Tipo::Erro, kMotivo + Q("A aba 'curta' tem só 4 colunas, mas a lista de produtos precisa de "
                                         "pelo menos seis: a descrição na coluna C e o preço na coluna F. "
                                         "Escolha a aba da lista de produtos, ou complete as colunas na "
                                         "planilha, e converta de novo.")}}));
  EXPECT_EQ(Tabela(), 1u);
  EXPECT_TRUE(Copias().empty());
}

TEST_F(MensagensRodadaJanelaTest, PrecoQueNaoENumeroComoEstaNaPlanilha) {
  Preparar(Lista({{"A", "R$ 12.50"}, {"B", "3.5"}}));
  Converter();
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Erro);
  EXPECT_TRUE(dialogos.caixas[0].texto.endsWith(
      Q("converta de novo:\nLinha 9, coluna F, 'R$ 12.50': o preço não é um número (escreva-o como 12,50).")))
      << dialogos.caixas[0].texto.toStdString();
}

// Pasted into the row box, past what the box lets be typed: a warning giving the range, and the focus
// back on the box.
TEST_F(MensagensRodadaJanelaTest, UltimaLinhaForaDoIntervalo) {
  Semear({"000001"});
  Preparar(Lista(Itens(3)));
  auto* numLinha = Achar<QLineEdit>("NumLinha");
  for (const char* linha : {"0", "99999999999", "1048577"}) {
    dialogos.caixas.clear();
    QApplication::clipboard()->setText(QString::fromLatin1(linha));
    numLinha->selectAll();
    numLinha->paste();
    Converter();
    EXPECT_EQ(
        dialogos.caixas,
        (std::vector<Caixa>{{Tipo::Alerta, Q("A última linha informada, '") + QString::fromLatin1(linha) +
                                               Q("', não é um número de 1 a 1048576 (a última linha de "
                                                 "uma planilha do Excel). Informe o número da linha do "
                                                 "último produto na planilha.")}}));
    EXPECT_EQ(Foco(), Q("NumLinha"));
    EXPECT_TRUE(Achar("btOK")->isEnabled());
  }
  EXPECT_EQ(Tabela(), 1u);
}

// The copies' folder cannot be made: the run stops before it deletes, saying where and what to do, the
// system's text last.
TEST_F(MensagensRodadaJanelaTest, DiretorioDeCopiasQueNaoEDiretorio) {
  Semear({"000001"});
  const std::string copias = banco.Pasta() + "/dados/conversor-caldoria/copias";
  std::filesystem::create_directories(banco.Pasta() + "/dados/conversor-caldoria");
  std::ofstream(copias) << "não é pasta";
  Preparar(Lista(Itens(3)));
  Converter();
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(
      dialogos.caixas[0],
      (Caixa{Tipo::Erro, kMotivo +
                             Q("Não foi possível gravar a cópia dos produtos; nenhum produto foi apagado. "
                               "O caminho da pasta de cópias, ") +
                             QString::fromStdString(copias) +
                             Q(", passa por um arquivo que não é uma pasta. Renomeie ou remova esse "
                               "arquivo, ou desligue as cópias (copias/guardar=false nas configurações; "
                               "--sem-copia na linha de comando).\nNot a directory")}));
  EXPECT_EQ(Tabela(), 1u);
}

TEST_F(MensagensRodadaJanelaTest, BancoQueEUmPipe) {
  const std::string fifo = banco.Pasta() + "/loja.fdb";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EscolherBanco(fifo);
  EXPECT_EQ(
      dialogos.caixas,
      (std::vector<Caixa>{{Tipo::Erro, Q("'") + QString::fromStdString(fifo) +
                                           Q("' não é um arquivo comum, mas um dispositivo, um pipe ou um "
                                             "socket: escolha o arquivo do banco de dados do Ventora "
                                             "(.fdb).")}}));
}

}  // namespace
}  // namespace caldoria::test
