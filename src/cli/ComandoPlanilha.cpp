#include <vector>

#include "cli/Argumentos.h"
#include "cli/LinhaDeComando.h"
#include "cli/Terminal.h"
#include "excel/TDMCotrolaExcel.h"

namespace caldoria::cli {
namespace {

// Inside a text, the characters that would break the row's layout are written as escapes.
void AcrescentarEscapado(std::string& linha, std::string_view texto) {
  for (const char c : texto) {
    switch (c) {
      case '\\':
        linha += "\\\\";
        break;
      case '\t':
        linha += "\\t";
        break;
      case '\r':
        linha += "\\r";
        break;
      case '\n':
        linha += "\\n";
        break;
      default:
        linha += c;
    }
  }
}

void ListarAbas(TDMCotrolaExcel& excel) {
  const std::vector<std::string> abas = excel.ObterAbas();
  excel.LiberarAbas();
  for (size_t i = 0; i < abas.size(); ++i) {
    excel.SelecionarAba(static_cast<int>(i + 1));
    const int32_t linha = excel.UltimaLinha(), coluna = excel.UltimaColuna();
    Escrever(stdout, std::to_string(i + 1) + "\t" + abas[i] + "\t" + std::to_string(linha) + "\t" +
                         std::to_string(coluna) + "\n");
  }
}

// Rows 1 to `ate` of the attached worksheet, each from column 1 to its last used column.
void ImprimirLinhas(TDMCotrolaExcel& excel, int32_t ate) {
  const int32_t colunas = excel.UltimaColuna();
  std::vector<std::string> celulas(colunas);
  std::string linha;
  int32_t atual = 1;
  const auto imprimirAte = [&](int32_t limite) {
    for (; atual < limite; ++atual) {
      linha.clear();
      for (int32_t c = 0; c < colunas; ++c) {
        if (c > 0) linha += '\t';
        AcrescentarEscapado(linha, celulas[c]);
        celulas[c].clear();
      }
      linha += '\n';
      Escrever(stdout, linha);
    }
  };
  excel.LerCelulas(ate, [&](int32_t l, int32_t c, std::string_view texto) {
    if (l < atual) return;  // a row the file stores out of order comes too late to print
    imprimirAte(l);
    celulas[c - 1] = texto;
  });
  imprimirAte(ate + 1);
}

}  // namespace

// conversor-caldoria planilha FILE [--aba N [--ultima-linha R]]
int ComandoPlanilha(const std::vector<std::string>& palavras) {
  const Argumentos args(palavras, {"aba", "ultima-linha"});
  if (args.Posicionais().size() != 1) throw ErroDeUso{"planilha espera um arquivo"};
  const auto aba = args.Numero("aba", 1);
  const auto ultimaLinha = args.Numero("ultima-linha", 0);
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
