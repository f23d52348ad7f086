#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/VerificacaoProdutos.h"

namespace caldoria {

// What a run is about to do, known once the sheet is staged and every row checked, before anything
// is deleted: what the window's "Confirmação" asks about and `converter --verificar` prints.
struct ResumoDaConversao {
  std::string banco;                      // the database's name as connected, or the script's path
  std::string aba;                        // the worksheet's name (Windows-1252)
  std::optional<int64_t> produtosAtuais;  // what PRODUTO holds now; none when writing a script
  int32_t ultimaLinhaUsada = 0;           // the worksheet's last used row
  int32_t ultimaLinhaLida = 0;            // the last row the run reads
  // How many products the sheet gives, the first five and the last, those without a description,
  // and the refusals.
  Verificacao verificacao;

  // Products made of rows past the last used one: blank, since the operator typed too far.
  int64_t ProdutosAlemDaUltimaLinha() const;
};

// The text of the confirmation, in Portuguese (Windows-1252): which database and worksheet, how many
// products the table holds and how many the sheet gives, the first five and the last product, and a
// warning for each slip (no product at all, products without a description, rows past the last used
// one). The window shows it in "Confirmação"; `converter --verificar` prints it.
std::string TextoDaConfirmacao(const ResumoDaConversao& resumo);

}  // namespace caldoria
