#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "controller/ExecucaoConversao.h"
#include "conversion/DestinoSql.h"
#include "platform/firebird/Banco.h"
#include "platform/presentation/Apresentacao.h"

namespace caldoria {

// What a run and a restore do at each step of their common frame. `conferir` and `confirmar` come
// before the transaction; `apagar` and `inserir` inside it.
struct Etapas {
  std::function<void()> conferir;    // finds every refusal before anything is touched; throws it
  std::function<bool()> confirmar;   // asks the operator; false cancels. None asks nothing
  std::function<void()> apagar;      // deletes the products: one call that must not touch the display
  std::function<int64_t()> inserir;  // writes the new ones, and gives how many
  // The text of the success box, given how many products went in and whether a copy of the old ones
  // was kept.
  std::function<std::string(int64_t produtos, bool copiaGuardada)> sucesso;
  std::function<std::string(const std::string& motivo)> falha;  // the text of the error box
};

// One run into a destination, read top to bottom: check, confirm, reserve, start the copy, delete,
// insert, finish the copy, commit; or roll back and abandon the copy. The copy of what the run
// replaces is made beside it on a connection of its own, while its transaction reserves PRODUTO for
// protected write, so that the copy holds exactly what the run deletes; it keeps its name only when
// the run commits. Errors of the steps are rolled back and shown in the error box; the outcome says
// what happened.
class Sequencia {
 public:
  Sequencia(DestinoSql& destino, Apresentacao& tela) : destino_(destino), tela_(tela) {}

  // Copies what the run replaces from `banco`, the database `destino` writes to, into `pasta`.
  void CopiarPara(firebird::Banco& banco, std::filesystem::path pasta) {
    banco_ = &banco;
    pasta_ = std::move(pasta);
  }

  ResultadoConversao Executar(const Etapas& etapas);

  // The copy the run kept, and what it has to tell (CopiaDeProdutos::Aviso).
  const std::optional<std::filesystem::path>& Copia() const { return copia_; }
  const std::string& Aviso() const { return aviso_; }

 private:
  // A step that waits on one long call: its name is the phase, the status and the gauge of the step
  // before are cleared, and the display moves meanwhile (Apresentacao::Aguardar).
  void Passo(const char* fase, const std::function<void()>& trabalho);
  // The phase, the status and the gauge cleared: nothing is under way.
  void Limpar();
  // A signal asked the program to end: nothing more is started, and what was done is rolled back.
  void ConferirInterrupcao();

  DestinoSql& destino_;
  Apresentacao& tela_;
  firebird::Banco* banco_ = nullptr;
  std::filesystem::path pasta_;
  std::optional<std::filesystem::path> copia_;
  std::string aviso_;
};

}  // namespace caldoria
