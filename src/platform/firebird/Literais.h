#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Cliente.h"

namespace caldoria::firebird {

// A scaled integer with every digit: 12345 at scale -2 is "123.45", 0 at any scale "0".
std::string TextoEscalado(int64_t valor, int escala);

// What a fetched row's column is, read from the output metadata once per query.
struct Coluna {
  std::string nome;
  unsigned tipo = 0, subtipo = 0, tamanho = 0, conjunto = 0, deslocamento = 0, nulo = 0;
  int escala = 0;
};
std::vector<Coluna> Colunas(IMessageMetadata* meta, ThrowStatusWrapper* s);

// A column of a fetched row, appended to `destino` as an SQL literal that reads back as exactly the
// stored value: NULL; a text quoted byte for byte (in hex when OCTETS or when it holds a carriage
// return or a NUL, which isql would not read back inside quotes); an integer or a scaled number with
// every digit; an approximate number in the shortest form that reads back as the same double (or
// float); a date, time or timestamp with its ten-thousandths of a second, quoted; a BLOB whole, as a
// quoted text when it holds text and in hex otherwise. An array column fails, naming it.
void AcrescentarLiteral(std::string& destino, const Coluna& coluna, const unsigned char* linha,
                        IAttachment* conexao, ITransaction* transacao, ThrowStatusWrapper* s);

}  // namespace caldoria::firebird
