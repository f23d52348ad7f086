#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "conversion/DestinoSql.h"
#include "excel/TDMCotrolaExcel.h"
#include "platform/memtable/TabelaMemoria.h"
#include "platform/presentation/Apresentacao.h"

namespace caldoria {

// The run of a conversion, shared by the window and the command line. Everything is written in one
// transaction: the deletion of the old products and every new product commit together, and any
// failure rolls all of it back, leaving PRODUTO as it was.

void IniciarTransacao(DestinoSql& database);    // unless one is open
void ConfirmarTransacao(DestinoSql& database);  // if one is open
void DesfazerTransacao(DestinoSql& database);   // if one is open

struct ResultadoConversao {
  bool sucesso = false;
  bool cancelada = false;  // the operator said no to the confirmation: nothing changed, nothing shown
  int64_t produtos = 0;
  std::string mensagem;  // the text of the outcome box
};

struct Etapas;
struct Verificacao;

// The steps of a conversion of the staged rows of worksheet `aba` into `database` (see Sequencia):
// the check (VerificarProdutos, whose finding goes to `achado` when given), the deletion, the mapping.
Etapas EtapasDaConversao(DestinoSql& database, TabelaMemoria& tabela, Apresentacao& tela, Verificacao* achado,
                         std::string aba = {});

// Selects worksheet `aba` and stages it up to row `numLinha` (without one, up to its last used row).
void CarregarAba(TDMCotrolaExcel& excel, int aba, const std::optional<std::string>& numLinha,
                 TabelaMemoria& tabela, Apresentacao& tela);

// Checks every staged row (VerificarProdutos), then converts them inside the transaction and shows
// the outcome box. Refused values fail the run before its transaction starts, all of them in one
// error box. Consumes the conversion's errors: they are rolled back and shown.
ResultadoConversao ExecutarConversao(DestinoSql& database, TabelaMemoria& tabela, Apresentacao& tela,
                                     std::string aba = {});

// Selects worksheet `aba`, stages it up to row `numLinha` (without one, up to its last used row)
// and converts it. Errors of the selection and of the staging travel on; the database has not been
// touched then.
ResultadoConversao ExecutarRodada(TDMCotrolaExcel& excel, int aba, const std::optional<std::string>& numLinha,
                                  TabelaMemoria& tabela, DestinoSql& database, Apresentacao& tela);

// What a run or a restore ended by a signal says, in UTF-8 (the command line writes it from its
// watcher thread too).
inline constexpr const char* kMensagemInterrompida = "Conversão interrompida; nada foi gravado.";

// The text of the error box of a failed run: the prefix, a carriage return and the reason.
std::string MensagemErroConversao(const std::string& motivo);
// The same for a check (`converter --verificar`) that could not be made.
std::string MensagemErroVerificacao(const std::string& motivo);
// The same for a restore that failed.
std::string MensagemErroRestauracao(const std::string& motivo);
// What a run without a database to write to says, in the window's warning box, before anything is
// read: choose one.
std::string MensagemSemBanco();
// The text of the success box of a run that wrote `produtos`: the title, then how many, then, when the
// products it replaced were copied, how to get them back. Lines broken by carriage returns, as the
// boxes break them; the command line prints the title alone and says the rest in its own lines.
std::string MensagemSucessoConversao(int64_t produtos, bool copiaGuardada);

}  // namespace caldoria
