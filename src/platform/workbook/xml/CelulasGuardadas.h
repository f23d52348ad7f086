#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/workbook/Pasta.h"

namespace caldoria::workbook::xml {

// More cells than a piece is worth keeping (repeats can make millions of a few bytes): its elements
// then go to the reader itself, which hands its cells on as they come.
struct CelulasDemais {};

// The cells a sheet reader's copy meets in a piece parsed ahead (see ManipuladorXml::Copiar), kept
// aside, texts and all, to be handed on in order by the reader itself.
class CelulasGuardadas final : public LeitorCelulas {
 public:
  bool Celula(int32_t linha, int32_t coluna, const workbook::Celula& celula) override {
    if (celulas_.size() >= kMaximo || textos_.size() + celula.texto.size() > kMaximo * 32)
      throw CelulasDemais{};
    celulas_.push_back({linha, coluna, celula.numero, static_cast<uint32_t>(textos_.size()),
                        static_cast<uint32_t>(celula.texto.size()), celula.tipo});
    textos_.append(celula.texto);
    return true;
  }

  // Hands the cells on, `linhas` rows further down; false once `leitor` refused one.
  bool Entregar(LeitorCelulas& leitor, int32_t linhas) const {
    for (const Guardada& g : celulas_) {
      workbook::Celula celula;
      celula.tipo = g.tipo;
      celula.numero = g.numero;
      celula.texto = std::string_view(textos_).substr(g.inicio, g.tamanho);
      if (!leitor.Celula(g.linha + linhas, g.coluna, celula)) return false;
    }
    return true;
  }

 private:
  static constexpr size_t kMaximo = size_t{1} << 14;  // cells; and 32 bytes of text each
  struct Guardada {
    int32_t linha, coluna;
    double numero;
    uint32_t inicio, tamanho;
    workbook::Celula::Tipo tipo;
  };
  std::vector<Guardada> celulas_;
  std::string textos_;
};

// A copy's receiver: its own cells kept aside when the reader it copies hands cells on to `leitor`,
// else none.
inline LeitorCelulas* GuardarAParte(std::shared_ptr<CelulasGuardadas>& guardadas, LeitorCelulas* leitor) {
  guardadas = leitor ? std::make_shared<CelulasGuardadas>() : nullptr;
  return guardadas.get();
}

}  // namespace caldoria::workbook::xml
