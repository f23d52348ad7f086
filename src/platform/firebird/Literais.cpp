#include "Literais.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/text/Texto.h"

namespace caldoria::firebird {

namespace {

constexpr unsigned kConjuntoOctets = 1;

template <typename T>
T Ler(const unsigned char* dado) {
  T valor;
  std::memcpy(&valor, dado, sizeof valor);
  return valor;
}

void Hexadecimal(std::string& destino, std::string_view bytes) {
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  destino += "X'";
  for (unsigned char c : bytes) (destino += kDigitos[c >> 4]) += kDigitos[c & 15];
  destino += '\'';
}

template <typename T>
void Aproximado(std::string& destino, T valor, const std::string& nome) {
  char buffer[40];
  const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, valor);
  // Infinity and NaN have no literal; the engine does not store them anyway.
  if (erro != std::errc() || !std::isdigit(static_cast<unsigned char>(fim[-1])))
    throw Erro(
        Formatar("A coluna %s guarda um número que não se escreve: %s.", {nome, std::string(buffer, fim)}));
  destino.append(buffer, fim);
}

void Data(std::string& destino, ISC_DATE data) {
  unsigned ano, mes, dia;
  fb_get_master_interface()->getUtilInterface()->decodeDate(data, &ano, &mes, &dia);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", ano, mes, dia);
  destino += buffer;
}

void Hora(std::string& destino, ISC_TIME hora) {
  unsigned h, m, s, fracao;
  fb_get_master_interface()->getUtilInterface()->decodeTime(hora, &h, &m, &s, &fracao);
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%04u", h, m, s, fracao);
  destino += buffer;
}

std::string LerBlob(ISC_QUAD id, IAttachment* conexao, ITransaction* transacao, ThrowStatusWrapper* s) {
  Posse<IBlob> blob(conexao->openBlob(s, transacao, &id, 0, nullptr));
  std::string bytes;
  char pedaco[32768];
  for (;;) {
    unsigned lidos = 0;
    const int resultado = blob->getSegment(s, sizeof pedaco, pedaco, &lidos);
    if (resultado != IStatus::RESULT_OK && resultado != IStatus::RESULT_SEGMENT) break;
    bytes.append(pedaco, lidos);
  }
  blob->close(s);
  blob.Esquecer();
  return bytes;
}

}  // namespace

std::string TextoEscalado(int64_t valor, int escala) {
  const uint64_t modulo = valor < 0 ? 0 - static_cast<uint64_t>(valor) : static_cast<uint64_t>(valor);
  std::string digitos = std::to_string(modulo);
  if (escala >= 0) {
    if (modulo != 0) digitos += std::string(escala, '0');
  } else {
    const size_t casas = -escala;
    if (digitos.size() <= casas) digitos.insert(0, casas - digitos.size() + 1, '0');
    digitos.insert(digitos.size() - casas, ".");
  }
  return (valor < 0 ? "-" : "") + digitos;
}

std::vector<Coluna> Colunas(IMessageMetadata* meta, ThrowStatusWrapper* s) {
  std::vector<Coluna> colunas(meta->getCount(s));
  for (unsigned i = 0; i < colunas.size(); ++i) {
    Coluna& c = colunas[i];
    c.nome = meta->getField(s, i);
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

void AcrescentarLiteral(std::string& destino, const Coluna& c, const unsigned char* linha,
                        IAttachment* conexao, ITransaction* transacao, ThrowStatusWrapper* s) {
  if (Ler<short>(linha + c.nulo)) {
    destino += "NULL";
    return;
  }
  const unsigned char* dado = linha + c.deslocamento;
  // A carriage return or a NUL inside quotes would not survive isql's reading of lines.
  const auto texto = [&](std::string_view bytes) {
    if (c.conjunto == kConjuntoOctets ||
        bytes.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
      Hexadecimal(destino, bytes);
    else
      caldoria::AcrescentarLiteral(destino, bytes);
  };
  switch (c.tipo) {
    case SQL_TEXT:
      return texto({reinterpret_cast<const char*>(dado), c.tamanho});
    case SQL_VARYING:
      return texto({reinterpret_cast<const char*>(dado) + 2, Ler<uint16_t>(dado)});
    case SQL_SHORT:
      destino += TextoEscalado(Ler<int16_t>(dado), c.escala);
      return;
    case SQL_LONG:
      destino += TextoEscalado(Ler<int32_t>(dado), c.escala);
      return;
    case SQL_INT64:
      destino += TextoEscalado(Ler<int64_t>(dado), c.escala);
      return;
    case SQL_FLOAT:
      return Aproximado(destino, Ler<float>(dado), c.nome);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Aproximado(destino, Ler<double>(dado), c.nome);
    case SQL_TYPE_DATE:
      destino += '\'';
      Data(destino, Ler<ISC_DATE>(dado));
      destino += '\'';
      return;
    case SQL_TYPE_TIME:
      destino += '\'';
      Hora(destino, Ler<ISC_TIME>(dado));
      destino += '\'';
      return;
    case SQL_TIMESTAMP: {
      const auto t = Ler<ISC_TIMESTAMP>(dado);
      destino += '\'';
      Data(destino, t.timestamp_date);
      destino += ' ';
      Hora(destino, t.timestamp_time);
      destino += '\'';
      return;
    }
    case SQL_BOOLEAN:
      destino += Ler<uint8_t>(dado) ? "TRUE" : "FALSE";
      return;
    case SQL_BLOB: {
      const std::string bytes = LerBlob(Ler<ISC_QUAD>(dado), conexao, transacao, s);
      if (c.subtipo == isc_blob_text) return texto(bytes);
      return Hexadecimal(destino, bytes);
    }
    default:
      throw Erro(Formatar("A coluna %s é de um tipo que não se escreve como texto (%d).",
                          {c.nome, std::to_string(c.tipo)}));
  }
}

}  // namespace caldoria::firebird
