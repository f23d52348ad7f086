#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/presentation/ProgressoLimitado.h"

namespace caldoria {
namespace {

// Writes down every call that reaches the display, in order.
struct Registro : Apresentacao {
  std::vector<std::string> chamadas;
  void Fase(const std::string& t) override { chamadas.push_back("fase " + t); }
  void Status(const std::string& t) override { chamadas.push_back("status " + t); }
  void MaximoBarra(int32_t m) override { chamadas.push_back("maximo " + std::to_string(m)); }
  void PosicaoBarra(int32_t p) override { chamadas.push_back("posicao " + std::to_string(p)); }
  void ProcessarMensagens() override { chamadas.push_back("pintar"); }
  void Ocupado(bool o) override { chamadas.push_back(o ? "ocupado" : "livre"); }
  void Aguardar(const std::function<void()>& trabalho) override {
    chamadas.push_back("aguardar");
    trabalho();
  }
  void Alerta(const std::string& t) override { chamadas.push_back("alerta " + t); }
  void MostrarErro(const std::string& t) override { chamadas.push_back("erro " + t); }
  void Informacao(const std::string& t) override { chamadas.push_back("info " + t); }
};

// A loop as the run drives it: the status, a pass of messages and the gauge, row after row.
void Linhas(Apresentacao& tela, int de, int ate) {
  for (int i = de; i <= ate; ++i) {
    tela.Status("linha " + std::to_string(i));
    tela.ProcessarMensagens();
    tela.PosicaoBarra(i);
  }
}

// Within one interval only the first row reaches the display; a new phase, a box and the end of
// the run first hand on the last row, so it is always shown.
TEST(ProgressoLimitado, UmaVezPorIntervaloEAUltimaLinhaDeCadaFase) {
  Registro tela;
  ProgressoLimitado limitado(tela, std::chrono::hours(1));
  limitado.Ocupado(true);
  limitado.PosicaoBarra(0);
  limitado.MaximoBarra(1000);
  limitado.Fase("copiando");
  Linhas(limitado, 1, 1000);
  limitado.Fase("convertendo");
  Linhas(limitado, 1, 500);
  limitado.Fase("");
  limitado.Status("");
  limitado.PosicaoBarra(0);
  limitado.Informacao("pronto");
  limitado.Ocupado(false);
  EXPECT_EQ(tela.chamadas,
            (std::vector<std::string>{"ocupado", "maximo 1000", "posicao 0", "pintar", "fase copiando",
                                      "posicao 1000", "status linha 1000", "pintar", "fase convertendo",
                                      "posicao 500", "status linha 500", "pintar", "fase ", "posicao 0",
                                      "status ", "info pronto", "livre"}));
}

TEST(ProgressoLimitado, SemIntervaloCadaLinhaEMostrada) {
  Registro tela;
  ProgressoLimitado limitado(tela, std::chrono::milliseconds(0));
  Linhas(limitado, 1, 3);
  EXPECT_EQ(tela.chamadas,
            (std::vector<std::string>{"status linha 1", "pintar", "posicao 1", "status linha 2", "pintar",
                                      "posicao 2", "status linha 3", "pintar"}));
}

TEST(ProgressoLimitado, PassadoOIntervaloMostraDeNovo) {
  Registro tela;
  ProgressoLimitado limitado(tela, std::chrono::milliseconds(20));
  Linhas(limitado, 1, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Linhas(limitado, 3, 3);
  EXPECT_EQ(tela.chamadas,
            (std::vector<std::string>{"status linha 1", "pintar", "posicao 2", "status linha 3", "pintar"}));
}

// The last pass is on the display when an error box opens; a warning likewise.
TEST(ProgressoLimitado, CaixasMostramAntesOQueFicou) {
  Registro tela;
  ProgressoLimitado limitado(tela, std::chrono::hours(1));
  Linhas(limitado, 1, 7);
  limitado.MostrarErro("falhou");
  limitado.Status("depois");
  limitado.Alerta("cuidado");
  EXPECT_EQ(tela.chamadas,
            (std::vector<std::string>{"status linha 1", "pintar", "posicao 7", "status linha 7",
                                      "erro falhou", "status depois", "alerta cuidado"}));
}

// A long call shows what is kept first, and is handed to the display to wait on.
TEST(ProgressoLimitado, EsperaMostraAntesEPassaAoMostrador) {
  Registro tela;
  ProgressoLimitado limitado(tela, std::chrono::hours(1));
  Linhas(limitado, 1, 4);
  bool feito = false;
  limitado.Aguardar([&] { feito = true; });
  EXPECT_TRUE(feito);
  EXPECT_EQ(tela.chamadas, (std::vector<std::string>{"status linha 1", "pintar", "posicao 4",
                                                     "status linha 4", "pintar", "aguardar"}));
}

TEST(Barra, TotalNegativoEFalhaInterna) {
  Registro tela;
  Barra barra(tela);
  try {
    barra.Iniciar(-5);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(
        e.what(),
        "Falha interna do Conversor Caldoria: a barra de progresso recebeu o total -5. Avise o suporte.");
  }
  EXPECT_TRUE(tela.chamadas.empty());
}

}  // namespace
}  // namespace caldoria
