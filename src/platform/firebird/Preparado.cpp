#include "Preparado.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/firebird/Banco.h"
#include "platform/text/Texto.h"

namespace caldoria::firebird {

namespace {

constexpr size_t kPedacoDeBlob = 32768;

// A value the engine cannot convert fails the execution of a prepared statement under "Dynamic SQL
// Error" and "SQL error code = -303"; the same value written as a literal fails without those two
// lines. They are dropped, so that a refused value reads as it always did.
Posse<IStatus> SemPrefixoDeConversao(IStatus* status) {
  Posse<IStatus> limpo(Mestre()->getStatus());
  const ISC_STATUS* v = status->getErrors();
  const bool prefixo = v[0] == isc_arg_gds && v[1] == isc_dsql_error && v[2] == isc_arg_gds &&
                       v[3] == isc_sqlerr && v[4] == isc_arg_number && v[5] == -303 && v[6] != isc_arg_end;
  limpo->setErrors(prefixo ? v + 6 : v);
  return limpo;
}

// How a parameter of this type travels under the rule.
unsigned Transporte(unsigned tipo, Preparado::Regra regra) {
  if (regra == Preparado::Regra::Textos) return SQL_VARYING;
  switch (tipo) {
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return SQL_DOUBLE;
    case SQL_FLOAT:
    case SQL_BLOB:
      return tipo;
    default:
      return SQL_VARYING;
  }
}

const std::string* Valor(const std::string& valor) {
  return &valor;
}
const std::string* Valor(const std::optional<std::string>& valor) {
  return valor ? &*valor : nullptr;
}

// The number a text reads as, into the message.
template <typename T>
void Numero(unsigned char* campo, const std::string& v) {
  T valor{};
  const auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), valor);
  // Infinity and NaN, which from_chars reads, have no literal: stored, no copy could write them.
  if (erro != std::errc() || fim != v.data() + v.size() || !std::isfinite(valor))
    throw Erro(Formatar("O valor '%s' não é um número.", {v}));
  std::memcpy(campo, &valor, sizeof valor);
}

ISC_QUAD Blob(IAttachment* conexao, ITransaction* transacao, const std::string& v, ThrowStatusWrapper* s) {
  ISC_QUAD id{};
  Posse<IBlob> blob(conexao->createBlob(s, transacao, &id, 0, nullptr));
  for (size_t p = 0; p < v.size(); p += kPedacoDeBlob) {
    const size_t parte = std::min(kPedacoDeBlob, v.size() - p);
    blob->putSegment(s, static_cast<unsigned>(parte), v.data() + p);
  }
  blob->close(s);
  blob.Esquecer();
  return id;
}

}  // namespace

Preparado::Preparado(IAttachment* conexao, ITransaction* transacao, std::string_view sql, Regra regra,
                     ThrowStatusWrapper* s)
    : comando_(conexao->prepare(s, transacao, static_cast<unsigned>(sql.size()), sql.data(), kDialeto,
                                IStatement::PREPARE_PREFETCH_METADATA)) {
  Posse<IMessageMetadata> entrada(comando_->getInputMetadata(s));
  parametros_.resize(entrada->getCount(s));
  for (unsigned i = 0; i < parametros_.size(); ++i) {
    Parametro& p = parametros_[i];
    const unsigned tipo = entrada->getType(s, i) & ~1u;
    p.tipo = Transporte(tipo, regra);
    p.subtipo = static_cast<unsigned>(entrada->getSubType(s, i));
    // A text as long as its column; any other type's text fits in 64 bytes.
    if (p.tipo == SQL_VARYING)
      p.tamanho = std::max(64u, tipo == SQL_TEXT || tipo == SQL_VARYING ? entrada->getLength(s, i) : 0u);
  }
  Descrever(s);
}

Preparado::~Preparado() {
  if (!comando_) return;
  try {
    Chamar([&](ThrowStatusWrapper* s) { comando_->free(s); });
    comando_.Esquecer();
  } catch (...) {
  }
}

void Preparado::Descrever(ThrowStatusWrapper* s) {
  Posse<IMetadataBuilder> construtor(
      Mestre()->getMetadataBuilder(s, static_cast<unsigned>(parametros_.size())));
  for (unsigned i = 0; i < parametros_.size(); ++i) {
    const Parametro& p = parametros_[i];
    construtor->setType(s, i, p.tipo + 1);
    if (p.tipo == SQL_VARYING) {
      construtor->setLength(s, i, p.tamanho);
      construtor->setCharSet(s, i, kConjuntoNone);
    } else if (p.tipo == SQL_BLOB) {
      construtor->setSubType(s, i, static_cast<int>(p.subtipo));
      construtor->setCharSet(s, i, kConjuntoNone);
    }
  }
  meta_ = Posse<IMessageMetadata>(construtor->getMetadata(s));
  mensagem_.assign(meta_->getMessageLength(s), 0);
  for (unsigned i = 0; i < parametros_.size(); ++i) {
    parametros_[i].deslocamento = meta_->getOffset(s, i);
    parametros_[i].nulo = meta_->getNullOffset(s, i);
  }
}

template <typename V>
void Preparado::Enviar(IAttachment* conexao, ITransaction* transacao, std::span<const V> valores,
                       ThrowStatusWrapper* s) {
  if (valores.size() != parametros_.size())
    throw Erro(Formatar("O comando tem %d parâmetros, mas vieram %d valores.",
                        {std::to_string(parametros_.size()), std::to_string(valores.size())}));
  try {
    bool maior = false;
    for (size_t i = 0; i < valores.size(); ++i) {
      Parametro& p = parametros_[i];
      const std::string* v = Valor(valores[i]);
      if (p.tipo != SQL_VARYING || v == nullptr || v->size() <= p.tamanho) continue;
      p.tamanho = static_cast<unsigned>(std::min(v->size(), Banco::kMaiorTexto));
      maior = true;
    }
    if (maior) Descrever(s);
    for (size_t i = 0; i < valores.size(); ++i) {
      const Parametro& p = parametros_[i];
      const std::string* v = Valor(valores[i]);
      const short nulo = v != nullptr ? 0 : -1;
      std::memcpy(mensagem_.data() + p.nulo, &nulo, sizeof nulo);
      if (v == nullptr) continue;
      unsigned char* campo = mensagem_.data() + p.deslocamento;
      switch (p.tipo) {
        case SQL_DOUBLE:
          Numero<double>(campo, *v);
          break;
        case SQL_FLOAT:
          Numero<float>(campo, *v);
          break;
        case SQL_BLOB: {
          const ISC_QUAD id = Blob(conexao, transacao, *v, s);
          std::memcpy(campo, &id, sizeof id);
          break;
        }
        default: {
          const auto tamanho = static_cast<uint16_t>(std::min<size_t>(v->size(), p.tamanho));
          std::memcpy(campo, &tamanho, sizeof tamanho);
          std::memcpy(campo + sizeof tamanho, v->data(), tamanho);
        }
      }
    }
    comando_->execute(s, transacao, meta_.get(), mensagem_.data(), nullptr, nullptr);
  } catch (const FbException& falha) {
    throw FalhaFb(SemPrefixoDeConversao(falha.getStatus()).get());
  }
}

void Preparado::Executar(IAttachment* conexao, ITransaction* transacao, std::span<const std::string> valores,
                         ThrowStatusWrapper* s) {
  Enviar(conexao, transacao, valores, s);
}

void Preparado::Executar(IAttachment* conexao, ITransaction* transacao,
                         std::span<const std::optional<std::string>> valores, ThrowStatusWrapper* s) {
  Enviar(conexao, transacao, valores, s);
}

}  // namespace caldoria::firebird
