#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/DiretorioDeCopias.h"
#include "controller/ExecucaoConversao.h"
#include "controller/ResumoDaConversao.h"
#include "conversion/DestinoFirebird.h"
#include "conversion/DestinoSql.h"
#include "excel/TDMCotrolaExcel.h"
#include "platform/firebird/Banco.h"
#include "platform/memtable/TabelaMemoria.h"
#include "platform/presentation/ProgressoLimitado.h"

namespace caldoria {

// The operator's whole job without a window: the Ventora database the tool is connected to, the
// workbook it has open, and the run that converts one of its worksheets. The window and the command
// line drive it alike. Every failure travels on as a caldoria::Erro, except those of the conversion
// itself, which the run rolls back and shows in its error box.
class Controlador {
 public:
  explicit Controlador(Apresentacao& tela,
                       std::chrono::milliseconds intervaloProgresso = kIntervaloProgresso);
  ~Controlador();

  // The connection's settings (user name, password prompt) before AbrirBanco.
  firebird::Banco& dbVentora() { return dbVentora_; }
  const firebird::Banco& dbVentora() const { return dbVentora_; }
  // Connects to the database file `nome`. The file already connected changes nothing; another one
  // disconnects first, so the tool is never connected to a file it does not name. A database a run
  // could not write (see ConferirBancoDoVentora) fails as a refused connection does. On failure the
  // tool is left disconnected.
  void AbrirBanco(const std::string& nome);
  // A connection the server shut down or the network lost is opened again, to the same database as
  // the same user (a password that was asked for is asked again: it is never kept). Every choice and
  // run that reaches the database starts here, before it reads anything; a failure to reconnect
  // travels on, with the tool disconnected.
  void Reconectar();

  // Where each run copies the products it replaces (see CopiaDeProdutos); none turns the copies off.
  // The user's copies folder unless set.
  void DefinirDiretorioDeCopias(std::optional<std::filesystem::path> pasta) {
    diretorioDeCopias_ = std::move(pasta);
  }
  // Copies to the user's copies folder, or none.
  void GuardarCopias(bool guardar);
  // The copy the last run kept, if any.
  const std::optional<std::filesystem::path>& UltimaCopia() const { return ultimaCopia_; }
  // What the last run's copy has to tell after the commit (see CopiaDeProdutos::Aviso); empty if nothing.
  const std::string& AvisoDaCopia() const { return avisoDaCopia_; }

  // The statements go to a script at `caminho` in place of the database (see ScriptSql). True when
  // that is standard output.
  bool GravarEmScript(const std::string& caminho);

  // Opens the workbook anew and gives its worksheet names in workbook order. On failure the
  // workbook opened before stays open.
  std::vector<std::string> ListarPlanilhas(const std::string& caminho);
  // The last used row of worksheet `aba` (1-based): the proposal for the last row to load.
  int32_t UltimaLinha(int aba);

  // The run: selects worksheet `aba`, stages it up to row `numLinha` (without one, up to its last
  // used row), converts it in one transaction and shows the outcome, then ends the Excel processes.
  // A failure of the selection travels on before anything changes. Once the run is busy, a failure
  // of the staging travels on too, after the busy state is cleared; the database is untouched then.
  ResultadoConversao Converter(int aba, const std::optional<std::string>& numLinha);

  // Asked once every row is checked and before anything is deleted, with what the run is about to
  // do; false cancels the run, which then changes nothing and keeps no copy. Unset, nothing is asked:
  // the command line runs without questions.
  void DefinirConfirmacao(std::function<bool(const ResumoDaConversao&)> confirmar);

  // What a run of worksheet `aba` up to row `numLinha` would do (`converter --verificar`): stages and
  // checks every row as the run does and counts the products the database holds, touching nothing.
  ResumoDaConversao Verificar(int aba, const std::optional<std::string>& numLinha);

  // The kept copies of the connected database, newest first; none when not connected.
  std::vector<DescricaoCopia> CopiasDoBanco() const;
  // How many products the connected database holds now, read in a snapshot of its own.
  int64_t ProdutosNoBanco();
  // Puts a kept copy back into the connected database through the same sequence as a run (check,
  // reserve, copy what it replaces, delete, insert, commit; or roll back), with its progress and
  // outcome box. A copy of another database is refused unless `outroBanco`.
  ResultadoConversao Restaurar(const std::filesystem::path& copia, bool outroBanco = false);

  // True from the moment the run locks the window until it has shown its outcome.
  bool EmExecucao() const { return EmExecucao_; }
  // A transaction of the run is open: the phase of the conversion.
  bool TransacaoAberta() const;

 private:
  // Worksheet `aba` of the workbook as it is now: a file changed since it was chosen is opened anew
  // and the worksheet found there by its name. None, after a warning, when the name is gone.
  std::optional<int> AbaAtual(int aba);
  // What the run about to convert the staged worksheet would do, from the check's finding.
  ResumoDaConversao Resumir(const Verificacao& verificacao);
  // Busy from the moment the sheet is selected until the outcome is shown, whatever is thrown.
  template <typename Trabalho>
  auto Ocupado(Trabalho&& trabalho);

  ProgressoLimitado tela_;
  firebird::Banco dbVentora_;
  std::unique_ptr<DestinoSql> destino_;
  TDMCotrolaExcel ControleExcel_;
  TabelaMemoria cdsTabelaTemp_{"cdsTabelaTemp"};
  bool EmExecucao_ = false;
  DestinoFirebird* firebird_ = nullptr;  // the destination while it is the database
  std::optional<std::filesystem::path> diretorioDeCopias_, ultimaCopia_;
  std::string avisoDaCopia_;
  std::string script_;       // the script the statements go to, when they do
  std::string alertaDaAba_;  // why the chosen worksheet is no longer there
  std::function<bool(const ResumoDaConversao&)> confirmar_;
};

// A copy goes back into the database it was made of: fails, saying how to restore it all the same,
// when `copia` is a copy of another database than `nomeBanco`. Needs no connection.
void ConferirBancoDaCopia(const std::filesystem::path& copia, const std::string& nomeBanco);

}  // namespace caldoria
