#include "controller/CopiaAoLado.h"

#include "backup/CopiaDeProdutos.h"

namespace caldoria {

CopiaAoLado::CopiaAoLado(DestinoFirebird& destino, firebird::Banco& banco, CopiaDeProdutos& copia)
    : destino_(destino), banco_(banco) {
  banco_.DefinirReservaDeEscrita({"PRODUTO"});
  destino_.DefinirGuarda(DestinoFirebird::Guarda{[&copia, &banco] { copia.Iniciar(banco); },
                                                 [&copia] { copia.Concluir(); },
                                                 [&copia] { copia.Abandonar(); }});
}

CopiaAoLado::~CopiaAoLado() {
  destino_.DefinirGuarda(std::nullopt);
  banco_.DefinirReservaDeEscrita({});
}

}  // namespace caldoria
