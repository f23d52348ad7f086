#pragma once

#include "conversion/DestinoFirebird.h"
#include "platform/firebird/Banco.h"

namespace caldoria {

class CopiaDeProdutos;

// While it lives, the runs into `destino` keep a copy of the products they replace, made beside them
// on a connection of its own while they delete and insert. Their transactions reserve PRODUTO for
// protected write, so no other program changes the products meanwhile and the copy holds exactly what
// a run deletes. A run waits for the copy before it commits, and fails if the copy does.
class CopiaAoLado {
 public:
  CopiaAoLado(DestinoFirebird& destino, firebird::Banco& banco, CopiaDeProdutos& copia);
  ~CopiaAoLado();
  CopiaAoLado(const CopiaAoLado&) = delete;
  CopiaAoLado& operator=(const CopiaAoLado&) = delete;

 private:
  DestinoFirebird& destino_;
  firebird::Banco& banco_;
};

}  // namespace caldoria
