#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Cliente.h"

namespace caldoria::firebird {

// What a fetched row's column is, read from the output metadata once per query.
struct Coluna {
  std::string nome, apelido;  // the field's name, and the one the query gives it
  unsigned tipo = 0, subtipo = 0, tamanho = 0, conjunto = 0, deslocamento = 0, nulo = 0;
  int escala = 0;
};
std::vector<Coluna> Colunas(IMessageMetadata* meta, ThrowStatusWrapper* s);

// One column decoder, two ways of writing what it reads.

// A column of a fetched row as text: NULL as nullopt, a text byte for byte, an integer or a scaled
// number with every digit, an approximate number as the shortest text that reads back as the same
// double, a date as "yyyy-mm-dd", a time as "hh:mm:ss", a timestamp as both with a space between. Any
// other type fails, naming the column.
std::optional<std::string> TextoDaColuna(const Coluna& coluna, const unsigned char* linha);

// A column of a fetched row, appended to `destino` as an SQL literal that reads back as exactly the
// stored value: NULL; a text quoted byte for byte (in hex when OCTETS or when it holds a carriage
// return or a NUL, which isql would not read back inside quotes); an integer or a scaled number with
// every digit; an approximate number in the shortest form that reads back as the same double (or
// float); a date, time or timestamp with its ten-thousandths of a second, quoted; a BLOB whole, as a
// quoted text when it holds text and in hex otherwise. An array column fails, naming it.
void AcrescentarLiteral(std::string& destino, const Coluna& coluna, const unsigned char* linha,
                        IAttachment* conexao, ITransaction* transacao, ThrowStatusWrapper* s);

}  // namespace caldoria::firebird
