// No silent stretch: every step of a run and of a restore names itself on the screen, and while a
// long call waits, the status line moves.

#include <QStatusBar>
#include <QTimer>
#include <atomic>
#include <set>
#include <thread>

#include "gui/JanelaDeTeste.h"

namespace caldoria::test {
namespace {

using Tipo = window::Dialogos::Tipo;

class EtapasJanelaTest : public JanelaTest {
 protected:
  // The phases painted, in order, each once where it stayed.
  static std::vector<QString> Fases(const Pintura& pintura) {
    std::vector<QString> fases;
    for (const Quadro& q : pintura.quadros)
      if (!q.fase.isEmpty() && q.fase != QLatin1String("...") && (fases.empty() || fases.back() != q.fase))
        fases.push_back(q.fase);
    return fases;
  }
};

// Each step of a run replacing a table, of a restore, and of a run whose deletion fails, in the
// order they come.
TEST_F(EtapasJanelaTest, CadaEtapaDizSeuNome) {
  Semear({"900001", "900002", "900003"});
  const QString reservando = Q("Reservando a tabela de produtos, aguarde!"),
                apagando = Q("Apagando os produtos antigos, aguarde!"),
                concluindo = Q("Concluindo a cópia dos produtos antigos, aguarde!"),
                gravando = Q("Gravando as alterações no banco de dados, aguarde!");
  Preparar(Lista(Itens(5)));
  {
    Pintura pintura(janela.get());
    Converter();
    ASSERT_EQ(dialogos.caixas.size(), 1u);
    EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Informacao) << dialogos.caixas[0].texto.toStdString();
    EXPECT_EQ(Fases(pintura),
              (std::vector<QString>{Q("Carregando dados do Excel, aguarde!"),
                                    Q("Verificando Produtos, Aguarde!"), reservando, apagando,
                                    Q("Convertendo Produtos, Aguarde!"), concluindo, gravando}));
  }
  dialogos.caixas.clear();
  {
    Pintura pintura(janela.get());
    dialogos.copias = {0};
    dialogos.confirmacoes = {true};
    Clicar("btRestaurar");
    ASSERT_EQ(dialogos.caixas.size(), 1u);
    EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Informacao) << dialogos.caixas[0].texto.toStdString();
    EXPECT_EQ(Fases(pintura),
              (std::vector<QString>{Q("Conferindo a cópia, Aguarde!"), reservando, apagando,
                                    Q("Restaurando Produtos, Aguarde!"), concluindo, gravando}));
  }
  dialogos.caixas.clear();
  {
    // A table that refuses the deletion: the run fails inside its transaction.
    banco.Conexao().Executar("CREATE EXCEPTION NAO_APAGA 'nao apaga'");
    banco.Conexao().Executar(
        "CREATE TRIGGER NAO_APAGA FOR PRODUTO BEFORE DELETE AS BEGIN EXCEPTION NAO_APAGA; END");
    banco.Conexao().Confirmar();
    Pintura pintura(janela.get());
    Converter();
    ASSERT_EQ(dialogos.caixas.size(), 1u);
    EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Erro);
    const auto fases = Fases(pintura);
    EXPECT_NE(std::find(fases.begin(), fases.end(), apagando), fases.end());
    EXPECT_EQ(fases.back(), Q("Desfazendo as alterações, aguarde!"));
  }
}

// While a long call waits, the status line counts its time: it has shown three different texts
// before the call ends, and the step's own status comes back afterwards.
TEST_F(EtapasJanelaTest, EnquantoAguardaOStatusSeMexe) {
  auto* status = Achar<QStatusBar>("stbStatus");
  status->showMessage(Q("antes"));
  std::set<QString> vistos;
  std::atomic<size_t> diferentes{0};
  Pintura pintura(janela.get());
  QTimer olhar;
  QObject::connect(&olhar, &QTimer::timeout, [&] {
    if (status->currentMessage() != Q("antes")) vistos.insert(status->currentMessage());
    diferentes = vistos.size();
  });
  olhar.start(1);
  bool moveu = false;
  janela->Aguardar([&] {
    // A bound that keeps a still screen from hanging the test, not a measure.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (diferentes < 3 && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    moveu = diferentes >= 3;
  });
  olhar.stop();
  EXPECT_TRUE(moveu);
  for (const QString& texto : vistos) EXPECT_TRUE(texto.startsWith(Q("Aguarde… "))) << texto.toStdString();
  EXPECT_EQ(status->currentMessage(), Q("antes"));
}

}  // namespace
}  // namespace caldoria::test
