#pragma once

#include <array>

#include "platform/workbook/xml/LeitorXml.h"

namespace caldoria::workbook::xml {

// The kinds of the open elements down to a fixed depth, for a handler that knows an element by its
// kind and its parents'. `Classificar(NomeXml)` gives an element's kind; anything deeper than a
// part's own structure counts as `kOutro`.
template <typename Elemento, Elemento kOutro, Elemento (*Classificar)(NomeXml)>
class PilhaXml {
 public:
  Elemento Entrar(NomeXml nome) {
    ++nivel_;
    return nivel_ < kNiveis ? (tipos_[nivel_] = Classificar(nome)) : kOutro;
  }
  void Sair() { --nivel_; }
  Elemento Atual() const { return Tipo(nivel_); }
  Elemento Pai(int acima = 1) const { return Tipo(nivel_ - acima); }
  int Nivel() const { return nivel_; }

 private:
  static constexpr int kNiveis = 32;
  Elemento Tipo(int nivel) const { return nivel >= 0 && nivel < kNiveis ? tipos_[nivel] : kOutro; }
  std::array<Elemento, kNiveis> tipos_{};  // tipos_[0] is the document itself
  int nivel_ = 0;
};

}  // namespace caldoria::workbook::xml
