#include "controller/Controlador.h"

#include "conversion/DestinoFirebird.h"
#include "conversion/ScriptSql.h"
#include "excel/CopiaPlanilha.h"
#include "platform/processes/FinalizarProcesso.h"

namespace caldoria {

Controlador::Controlador(Apresentacao& tela, std::chrono::milliseconds intervaloProgresso)
    : tela_(tela, intervaloProgresso), destino_(std::make_unique<DestinoFirebird>(dbVentora_)) {}

Controlador::~Controlador() = default;

void Controlador::AbrirBanco(const std::string& nome) {
  if (dbVentora_.Conectado() && dbVentora_.Nome() == nome) return;
  try {
    dbVentora_.Desconectar();
  } catch (...) {
    // A lost connection is dropped all the same; the new file is what the operator asked for.
  }
  dbVentora_.DefinirNome(nome);
  dbVentora_.Conectar();
}

bool Controlador::GravarEmScript(const std::string& caminho) {
  auto script = std::make_unique<ScriptSql>(caminho);
  const bool naSaidaPadrao = script->NaSaidaPadrao();
  destino_ = std::move(script);
  return naSaidaPadrao;
}

DestinoSql& Controlador::Destino() {
  return *destino_;
}

bool Controlador::TransacaoAberta() const {
  return destino_->TransacaoAberta();
}

std::vector<std::string> Controlador::ListarPlanilhas(const std::string& caminho) {
  ControleExcel_.AbrirPlanilha(caminho);
  std::vector<std::string> abas = ControleExcel_.ObterAbas();
  ControleExcel_.LiberarAbas();
  return abas;
}

int32_t Controlador::UltimaLinha(int aba) {
  ControleExcel_.SelecionarAba(aba);
  return ControleExcel_.UltimaLinha();
}

ResultadoConversao Controlador::Converter(int aba, const std::optional<std::string>& numLinha) {
  ControleExcel_.SelecionarAba(aba);
  EmExecucao_ = true;
  tela_.Ocupado(true);
  ResultadoConversao resultado;
  try {
    if (numLinha)
      CarregarDadosExcel(ControleExcel_, *numLinha, cdsTabelaTemp_, tela_);
    else
      CarregarPlanilhaInteira(ControleExcel_, cdsTabelaTemp_, tela_);
    resultado = ExecutarConversao(Destino(), cdsTabelaTemp_, tela_);
  } catch (...) {
    // The window must come back usable: the error is shown by whoever catches it.
    EmExecucao_ = false;
    tela_.Ocupado(false);
    throw;
  }
  EmExecucao_ = false;
  tela_.Ocupado(false);
  FinalizarProcesso("EXCEL.EXE");
  return resultado;
}

}  // namespace caldoria
