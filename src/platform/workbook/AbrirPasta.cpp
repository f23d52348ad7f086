#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/workbook/Pasta.h"
#include "platform/workbook/csv/PastaCsv.h"
#include "platform/workbook/xls/PastaXls.h"
#include "platform/workbook/xlsx/PastaXlsx.h"

namespace caldoria::planilha {
namespace {

bool TerminaEm(std::string nome, std::string_view fim) {
  std::transform(nome.begin(), nome.end(), nome.begin(), [](unsigned char c) { return std::tolower(c); });
  return nome.size() >= fim.size() && nome.compare(nome.size() - fim.size(), fim.size(), fim) == 0;
}

}  // namespace

std::unique_ptr<Pasta> AbrirPasta(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo) throw Erro(Formatar("Não foi possível abrir o arquivo '%s'.", {caminho}));
  char inicio[8] = {};
  arquivo.read(inicio, sizeof inicio);
  const auto lidos = static_cast<size_t>(arquivo.gcount());
  if (lidos == 0 && !TerminaEm(caminho, ".csv"))
    throw Erro(Formatar("O arquivo '%s' está vazio.", {caminho}));

  if (lidos >= 4 && std::memcmp(inicio, "PK", 2) == 0) return AbrirXlsx(caminho);
  if (lidos == 8 && std::memcmp(inicio, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) return AbrirXls(caminho);
  if (TerminaEm(caminho, ".csv")) return AbrirCsv(caminho);
  throw Erro(Formatar(
      "O arquivo '%s' não é uma planilha que o conversor saiba ler: esperava-se uma pasta do Excel "
      "(xlsx, xlsm ou xls) ou um arquivo csv.",
      {caminho}));
}

}  // namespace caldoria::planilha
