#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/Argumentos.h"
#include "cli/Campo.h"
#include "cli/LinhaDeComando.h"
#include "cli/Terminal.h"
#include "excel/TDMCotrolaExcel.h"
#include "platform/workbook/Pasta.h"

namespace caldoria::cli {
namespace {

void ListarAbas(TDMCotrolaExcel& excel) {
  const std::vector<std::string> abas = excel.ObterAbas();
  excel.LiberarAbas();
  for (size_t i = 0; i < abas.size(); ++i) {
    excel.SelecionarAba(static_cast<int>(i + 1));
    const int32_t linha = excel.UltimaLinha(), coluna = excel.UltimaColuna();
    std::string registro = std::to_string(i + 1) + "\t";
    AcrescentarCampo(registro, abas[i]);
    registro += "\t" + std::to_string(linha) + "\t" + std::to_string(coluna) + "\n";
    std::fwrite(registro.data(), 1, registro.size(), stdout);
  }
}

// Rows 1 to `ate` of the attached worksheet, each from column 1 to its last used column. A file may
// store a row after later ones, as far back as the sheet's Recuo: the rows not yet printed wait in
// a ring of Recuo + 1 rows, and a row is printed once the reading is past it by more than that.
void ImprimirLinhas(TDMCotrolaExcel& excel, int32_t ate) {
  const int32_t colunas = excel.UltimaColuna();
  const auto recuo = static_cast<size_t>(excel.Recuo());
  // A row's cells, made when the row gets its first one; printed rows keep them, emptied, for the
  // row that takes their place.
  std::vector<std::vector<std::string>> pendentes(std::min<size_t>(recuo, planilha::kMaxLinhas) + 1);
  const auto pendente = [&](int32_t linha) -> std::vector<std::string>& {
    return pendentes[static_cast<size_t>(linha) % pendentes.size()];
  };
  std::string saida;
  const auto descarregar = [&] {
    std::fwrite(saida.data(), 1, saida.size(), stdout);
    saida.clear();
  };
  int32_t atual = 1;  // the first row not yet printed
  const auto imprimirAte = [&](int64_t limite) {
    for (; atual < limite; ++atual) {
      std::vector<std::string>& celulas = pendente(atual);
      if (celulas.empty()) {
        saida.append(static_cast<size_t>(colunas - 1), '\t');
      } else {
        for (int32_t c = 0; c < colunas; ++c) {
          if (c > 0) saida += '\t';
          AcrescentarCampo(saida, celulas[c]);
          celulas[c].clear();
        }
      }
      saida += '\n';
      if (saida.size() > (1 << 20)) descarregar();
    }
  };
  try {
    int32_t maior = 0;  // the highest row read so far
    excel.LerCelulas(ate, [&](int32_t l, int32_t c, std::string_view texto) {
      if (l < atual || c > colunas) return;  // never, while the reader's Recuo holds
      maior = std::max(maior, l);
      imprimirAte(int64_t{maior} - static_cast<int64_t>(recuo));
      std::vector<std::string>& celulas = pendente(l);
      if (celulas.empty()) celulas.resize(colunas);
      celulas[c - 1] = texto;
    });
    imprimirAte(int64_t{ate} + 1);
  } catch (...) {
    descarregar();  // the rows before the failure, as they were read
    throw;
  }
  descarregar();
}

}  // namespace

// conversor-caldoria planilha FILE [--aba N [--ultima-linha R]]
int ComandoPlanilha(const std::vector<std::string>& palavras) {
  const Argumentos args(palavras, {"aba", "ultima-linha"});
  if (args.Posicionais().empty()) throw ErroDeUso{"falta a planilha"};
  if (args.Posicionais().size() > 1) throw ErroDeUso{"argumento inesperado: " + args.Posicionais()[1]};
  const auto aba = args.Numero("aba", 1);
  const auto ultimaLinha = args.Numero("ultima-linha", 0, planilha::kMaxLinhas);
  if (ultimaLinha && !aba) throw ErroDeUso{"--ultima-linha vai com --aba"};
  try {
    TDMCotrolaExcel excel;
    excel.AbrirPlanilha(args.Posicionais()[0]);
    if (!aba) {
      ListarAbas(excel);
    } else {
      excel.SelecionarAba(*aba);
      ImprimirLinhas(excel, ultimaLinha ? *ultimaLinha : excel.UltimaLinha());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    Escrever(stderr, std::string(e.what()) + "\n");
    return 1;
  }
}

}  // namespace caldoria::cli
