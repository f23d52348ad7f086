#include <gtest/gtest.h>

#include <string>

#include "cli/Campo.h"
#include "platform/text/Windows1252.h"
#include "support/CampoEsperado.h"

namespace caldoria::cli {
namespace {

// Runs of plain text are taken sixteen and eight bytes at a time: a byte that needs more than a
// copy must be found wherever it stands in them, first or last, alone or after another.
TEST(AcrescentarCampo, CadaByteRaroEmCadaPosicaoDeCadaTamanho) {
  const std::string raros[] = {"\\",   "\t",   "\r",   "\n",   "\x01", "\x1F", "\x7F",
                               "\x80", "\x9F", "\xA0", "\xE7", "\xFF", "\\\\", "\xE3\xE7"};
  for (size_t tamanho = 1; tamanho <= 40; ++tamanho) {
    for (const std::string& raro : raros) {
      for (size_t posicao = 0; posicao + raro.size() <= tamanho; ++posicao) {
        std::string texto(tamanho, 'a');
        for (size_t i = 0; i < tamanho; ++i) texto[i] = static_cast<char>('a' + i % 26);
        texto.replace(posicao, raro.size(), raro);
        std::string saida = "antes\t";
        AcrescentarCampo(saida, texto);
        ASSERT_EQ(saida, "antes\t" + Win1252ParaUtf8(test::CampoEsperado(texto)))
            << tamanho << " " << posicao;
      }
    }
  }
}

}  // namespace
}  // namespace caldoria::cli
