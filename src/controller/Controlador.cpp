#include "controller/Controlador.h"

#include "backup/CopiaDeProdutos.h"
#include "backup/PastaDeCopias.h"
#include "controller/CopiaAoLado.h"
#include "conversion/DestinoFirebird.h"
#include "conversion/ScriptSql.h"
#include "platform/processes/FinalizarProcesso.h"

namespace caldoria {

Controlador::Controlador(Apresentacao& tela, std::chrono::milliseconds intervaloProgresso)
    : tela_(tela, intervaloProgresso), pastaDeCopias_(PastaDeCopias()) {
  auto destino = std::make_unique<DestinoFirebird>(dbVentora_);
  firebird_ = destino.get();
  destino_ = std::move(destino);
}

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

void Controlador::GuardarCopias(bool guardar) {
  pastaDeCopias_.reset();
  if (guardar) pastaDeCopias_ = PastaDeCopias();
}

bool Controlador::GravarEmScript(const std::string& caminho) {
  auto script = std::make_unique<ScriptSql>(caminho);
  const bool naSaidaPadrao = script->NaSaidaPadrao();
  firebird_ = nullptr;
  destino_ = std::move(script);
  return naSaidaPadrao;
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

// Busy from the moment the sheet is selected until the outcome is shown; a failure of the staging
// that travels on clears it too, so the window comes back usable and whoever catches it shows it.
ResultadoConversao Controlador::Converter(int aba, const std::optional<std::string>& numLinha) {
  ControleExcel_.SelecionarAba(aba);  // a failure here changes nothing
  ResultadoConversao resultado;
  {
    struct Ocupacao {
      Controlador& c;
      explicit Ocupacao(Controlador& controlador) : c(controlador) {
        c.EmExecucao_ = true;
        c.tela_.Ocupado(true);
      }
      ~Ocupacao() {
        c.EmExecucao_ = false;
        c.tela_.Ocupado(false);
      }
    } ocupacao(*this);
    // The products the run replaces are copied beside it; the copy stays only if the run commits.
    ultimaCopia_.reset();
    avisoDaCopia_.clear();
    std::optional<CopiaDeProdutos> copia;
    std::optional<CopiaAoLado> aoLado;
    if (firebird_ && pastaDeCopias_) {
      copia.emplace(*pastaDeCopias_);
      aoLado.emplace(*firebird_, dbVentora_, *copia);
    }
    resultado = ExecutarRodada(ControleExcel_, aba, numLinha, cdsTabelaTemp_, *destino_, tela_);
    if (copia && resultado.sucesso && copia->Escrita()) {
      copia->Manter();
      if (!copia->Arquivo().empty()) ultimaCopia_ = copia->Arquivo();
      avisoDaCopia_ = copia->Aviso();
    }
  }
  FinalizarProcesso(NomeDoExcel());
  return resultado;
}

}  // namespace caldoria
