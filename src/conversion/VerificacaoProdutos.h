#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memtable/TabelaMemoria.h"
#include "platform/presentation/Apresentacao.h"

namespace caldoria {

// A value of a staged row that the product mapping or its statement refuses.
struct Recusa {
  int64_t linha = 0;   // the sheet's row
  std::string coluna;  // the sheet's column letter: "C" the description, "F" the price
  std::string texto;   // the cell's text as staged
  std::string motivo;  // why, in Portuguese, Windows-1252
  bool operator==(const Recusa&) const = default;
};

// A product as the run will write it, for the operator to recognise the list.
struct ProdutoPrevisto {
  std::string codigo;     // "000001"
  std::string descricao;  // as the record stores it (Windows-1252)
  double preco = 0;
  bool operator==(const ProdutoPrevisto&) const = default;
};

// What the check of the staged rows found.
struct Verificacao {
  int64_t produtos = 0;         // the products the rows make
  std::vector<Recusa> recusas;  // the first kRecusasGuardadas, in sheet order
  int64_t totalRecusas = 0;     // all of them
  // Learnt on the same pass, for the confirmation: the first kPrimeirosPrevistos products, the last
  // one when there are more, and how many would have no description.
  std::vector<ProdutoPrevisto> primeiros;
  std::optional<ProdutoPrevisto> ultimo;
  int64_t semDescricao = 0;
  bool Aprovada() const { return totalRecusas == 0; }
};

inline constexpr size_t kPrimeirosPrevistos = 5;

// However many rows are refused, the first this many are kept and shown.
inline constexpr size_t kRecusasGuardadas = 100;

// Builds every product of the staged rows as the conversion does and finds every value it would
// refuse, before anything is deleted. Touches no database; shows its own phase and progress, cleared
// at the end unless something was refused. A list
// of more products than the code has room for fails it (ConferirQuantidade), and so does a sheet
// without the price's column (ConferirColunas, naming worksheet `aba`).
Verificacao VerificarProdutos(TabelaMemoria& tabela, Apresentacao& tela, std::string_view aba = {});

// The reason a run gives for the refusals: what to do, then one line per refusal kept ("Linha 10,
// coluna F, 'abc': ..."), then how many more. A text's line breaks, TAB, `\` and NUL are written
// `\n`, `\r`, `\t`, `\\`, `\0`, so that each refusal stays one line.
std::string MotivoDasRecusas(const Verificacao& verificacao);

}  // namespace caldoria
