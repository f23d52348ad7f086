/*
 * Turns the raw bytes of a fetched row into text, either as plain values or as SQL literals.
 * Colunas reads the query's metadata once, and the offsets, types and scales it gathers tell
 * Decodificar where a value lies in the row and how to read it. Decodificar yields a Campo, and
 * TextoDaColuna and AcrescentarLiteral each visit that variant with their own way of writing it.
 * The literal form also needs the connection and the transaction, because a row carries just the
 * id of a BLOB and LerBlob must fetch its content.
 */
#include "Colunas.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <variant>

#include "platform/text/Texto.h"

namespace caldoria::firebird {

namespace {

constexpr unsigned kConjuntoOctets = 1;

// What a column of a fetched row holds, as the decoder reads it.
struct Nulo {};
// The number is valor times ten to the power escala, so a negative escala counts decimal places.
struct Escalado {
  int64_t valor;
  int escala;
};
struct Data {
  unsigned ano, mes, dia;
};
struct Hora {
  unsigned h, m, s, fracao;  // ten-thousandths of a second
};
struct DataEHora {
  Data data;
  Hora hora;
};
struct Blob {
  ISC_QUAD id;
};
// Carries no value: it lets each writer raise its own error, naming the column.
struct OutroTipo {};
using Campo = std::variant<Nulo, std::string_view, Escalado, float, double, Data, Hora, DataEHora, bool, Blob,
                           OutroTipo>;

// Joins the lambdas into one overload set for std::visit; an alternative of Campo that no lambda
// accepts does not compile.
template <typename... F>
struct Casos : F... {
  using F::operator()...;
};

// Copies the bytes instead of casting the pointer, so the read is valid whatever the alignment of
// the address in the row.
template <typename T>
T Ler(const unsigned char* dado) {
  T valor;
  std::memcpy(&valor, dado, sizeof valor);
  return valor;
}

Data LerData(ISC_DATE data) {
  Data d{};
  Mestre()->getUtilInterface()->decodeDate(data, &d.ano, &d.mes, &d.dia);
  return d;
}

Hora LerHora(ISC_TIME hora) {
  Hora h{};
  Mestre()->getUtilInterface()->decodeTime(hora, &h.h, &h.m, &h.s, &h.fracao);
  return h;
}

// The one decoder. (In dialect 1 a DATE column is a timestamp.)
Campo Decodificar(const Coluna& c, const unsigned char* linha) {
  // The null indicator is a short kept apart from the data, and nonzero means NULL. It is tested
  // first because the data bytes of a NULL mean nothing.
  if (Ler<short>(linha + c.nulo)) return Nulo{};
  const unsigned char* dado = linha + c.deslocamento;
  switch (c.tipo) {
    case SQL_TEXT:
      return std::string_view(reinterpret_cast<const char*>(dado), c.tamanho);
    case SQL_VARYING:
      // A VARYING starts with its real length in two bytes, while c.tamanho is just the room
      // reserved for it. This view and the one for SQL_TEXT point into the row, so they must be
      // used before the buffer is fetched into again.
      return std::string_view(reinterpret_cast<const char*>(dado) + 2, Ler<uint16_t>(dado));
    case SQL_SHORT:
      return Escalado{Ler<int16_t>(dado), c.escala};
    case SQL_LONG:
      return Escalado{Ler<int32_t>(dado), c.escala};
    case SQL_INT64:
      return Escalado{Ler<int64_t>(dado), c.escala};
    case SQL_FLOAT:
      return Ler<float>(dado);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Ler<double>(dado);
    case SQL_TYPE_DATE:
      return LerData(Ler<ISC_DATE>(dado));
    case SQL_TYPE_TIME:
      return LerHora(Ler<ISC_TIME>(dado));
    case SQL_TIMESTAMP: {
      const auto t = Ler<ISC_TIMESTAMP>(dado);
      return DataEHora{LerData(t.timestamp_date), LerHora(t.timestamp_time)};
    }
    case SQL_BOOLEAN:
      return Ler<uint8_t>(dado) != 0;
    case SQL_BLOB:
      return Blob{Ler<ISC_QUAD>(dado)};
    default:
      return OutroTipo{};
  }
}

// A scaled integer with every digit: 12345 at scale -2 is "123.45", 0 at any scale "0".
std::string TextoEscalado(Escalado e) {
  // Negated as unsigned because the lowest int64_t has no positive counterpart, and negating it as
  // signed would overflow.
  const uint64_t modulo = e.valor < 0 ? 0 - static_cast<uint64_t>(e.valor) : static_cast<uint64_t>(e.valor);
  std::string digitos = std::to_string(modulo);
  if (e.escala >= 0) {
    // 12 at scale 2 becomes "1200"; zero gets no extra zeros.
    if (modulo != 0) digitos += std::string(e.escala, '0');
  } else {
    const size_t casas = -e.escala;
    // Pads so that one digit stays before the point: 5 at scale -2 becomes "005", then "0.05". The
    // sign is added last, so it never counts as a digit here.
    if (digitos.size() <= casas) digitos.insert(0, casas - digitos.size() + 1, '0');
    digitos.insert(digitos.size() - casas, ".");
  }
  return (e.valor < 0 ? "-" : "") + digitos;
}

std::string TextoData(Data d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", d.ano, d.mes, d.dia);
  return buffer;
}

// The fraction is padded to four digits, as 250 ten-thousandths are ".0250"; without comFracao it
// is dropped, not rounded.
std::string TextoHora(Hora h, bool comFracao) {
  char buffer[24];
  if (comFracao)
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%04u", h.h, h.m, h.s, h.fracao);
  else
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", h.h, h.m, h.s);
  return buffer;
}

// The shortest text that reads back as the same number; Infinity and NaN come as to_chars writes them.
template <typename T>
std::string TextoAproximado(T valor) {
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room.
  char buffer[40];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, valor).ptr);
}

void Hexadecimal(std::string& destino, std::string_view bytes) {
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  destino += "X'";
  // The unsigned type keeps bytes above 127 from becoming negative indexes: 0xE7 gives 14 and 7,
  // written "E7".
  for (unsigned char c : bytes) (destino += kDigitos[c >> 4]) += kDigitos[c & 15];
  destino += '\'';
}

template <typename T>
void Aproximado(std::string& destino, T valor, const std::string& nome) {
  // Converted before the check because the error message quotes it.
  const std::string texto = TextoAproximado(valor);
  // Infinity and NaN have no literal; the engine does not store them anyway.
  if (!std::isfinite(valor))
    throw Erro(Formatar("A coluna %s guarda um número que não se escreve: %s.", {nome, texto}));
  destino += texto;
}

std::string LerBlob(ISC_QUAD id, IAttachment* conexao, ITransaction* transacao, ThrowStatusWrapper* s) {
  Posse<IBlob> blob(conexao->openBlob(s, transacao, &id, 0, nullptr));
  std::string bytes;
  char pedaco[32768];
  for (;;) {
    unsigned lidos = 0;
    const int resultado = blob->getSegment(s, sizeof pedaco, pedaco, &lidos);
    // RESULT_SEGMENT means the buffer took part of a segment and the rest comes with the next
    // call, so its bytes count too. Errors leave as exceptions through the status wrapper, and
    // blob then releases the handle.
    if (resultado != IStatus::RESULT_OK && resultado != IStatus::RESULT_SEGMENT) break;
    bytes.append(pedaco, lidos);
  }
  blob->close(s);
  blob.Esquecer();
  return bytes;
}

}  // namespace

std::vector<Coluna> Colunas(IMessageMetadata* meta, ThrowStatusWrapper* s) {
  std::vector<Coluna> colunas(meta->getCount(s));
  for (unsigned i = 0; i < colunas.size(); ++i) {
    Coluna& c = colunas[i];
    c.nome = meta->getField(s, i);
    c.apelido = meta->getAlias(s, i);
    // The lowest bit only marks the column as nullable. Clearing it lets the cases of Decodificar
    // match, so 449 becomes 448, SQL_VARYING.
    c.tipo = meta->getType(s, i) & ~1u;
    c.subtipo = static_cast<unsigned>(meta->getSubType(s, i));
    c.tamanho = meta->getLength(s, i);
    c.conjunto = meta->getCharSet(s, i);
    c.deslocamento = meta->getOffset(s, i);
    c.nulo = meta->getNullOffset(s, i);
    c.escala = meta->getScale(s, i);
  }
  return colunas;
}

std::optional<std::string> TextoDaColuna(const Coluna& c, const unsigned char* linha) {
  // Always throws; the declared return type is there because std::visit needs the same one from
  // every lambda.
  const auto falha = [&]() -> std::optional<std::string> {
    throw Erro(Formatar("A consulta não lê a coluna %s: tipo %d.", {c.apelido, std::to_string(c.tipo)}));
  };
  // Widening a float shows its exact value: 0.1f comes out as "0.10000000149011612" here, but as
  // "0.1" in AcrescentarLiteral, which keeps it a float.
  return std::visit(
      Casos{
          [](Nulo) -> std::optional<std::string> { return std::nullopt; },
          [](std::string_view texto) -> std::optional<std::string> { return std::string(texto); },
          [](Escalado e) -> std::optional<std::string> { return TextoEscalado(e); },
          // A float as the double it is.
          [](float f) -> std::optional<std::string> { return TextoAproximado(static_cast<double>(f)); },
          [](double d) -> std::optional<std::string> { return TextoAproximado(d); },
          [](Data d) -> std::optional<std::string> { return TextoData(d); },
          [](Hora h) -> std::optional<std::string> { return TextoHora(h, false); },
          [](DataEHora t) -> std::optional<std::string> {
            return TextoData(t.data) + " " + TextoHora(t.hora, false);
          },
          [](bool b) -> std::optional<std::string> { return b ? "TRUE" : "FALSE"; },
          [&](Blob) { return falha(); },
          [&](OutroTipo) { return falha(); },
      },
      Decodificar(c, linha));
}

void AcrescentarLiteral(std::string& destino, const Coluna& c, const unsigned char* linha,
                        IAttachment* conexao, ITransaction* transacao, ThrowStatusWrapper* s) {
  // A carriage return or a NUL inside quotes would not survive isql's reading of lines.
  const auto texto = [&](std::string_view bytes) {
    // The explicit length 2 keeps the NUL in the search set; as a plain C string it would end
    // after the carriage return.
    if (c.conjunto == kConjuntoOctets ||
        bytes.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
      Hexadecimal(destino, bytes);
    else
      caldoria::AcrescentarLiteral(destino, bytes);
  };
  // Needs no escaping, since dates and times hold no quotes.
  const auto citado = [&](const std::string& t) { ((destino += '\'') += t) += '\''; };
  std::visit(Casos{
                 [&](Nulo) { destino += "NULL"; },
                 [&](std::string_view bytes) { texto(bytes); },
                 [&](Escalado e) { destino += TextoEscalado(e); },
                 [&](float f) { Aproximado(destino, f, c.nome); },
                 [&](double d) { Aproximado(destino, d, c.nome); },
                 [&](Data d) { citado(TextoData(d)); },
                 [&](Hora h) { citado(TextoHora(h, true)); },
                 [&](DataEHora t) { citado(TextoData(t.data) + " " + TextoHora(t.hora, true)); },
                 [&](bool b) { destino += b ? "TRUE" : "FALSE"; },
                 [&](Blob b) {
                   // Read whole before anything is appended, so a failed read leaves destino as it
                   // was.
                   const std::string bytes = LerBlob(b.id, conexao, transacao, s);
                   // A text BLOB follows the rule of text columns, so one holding a carriage
                   // return still goes in hex.
                   if (c.subtipo == isc_blob_text) return texto(bytes);
                   Hexadecimal(destino, bytes);
                 },
                 [&](OutroTipo) {
                   throw Erro(Formatar("A coluna %s é de um tipo que não se escreve como texto (%d).",
                                       {c.nome, std::to_string(c.tipo)}));
                 },
             },
             Decodificar(c, linha));
}

}  // namespace caldoria::firebird
