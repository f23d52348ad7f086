#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Cliente.h"

namespace caldoria::firebird {

// A statement prepared once, for every call that sends it again. Each parameter travels as the rule
// says for its type. Textos: every one as a text of character set NONE, which the engine converts to
// the parameter's type as it converts a literal's text. Exata: NULL for nullopt, an approximate number
// as the double (or float) its text reads as, correctly rounded, a BLOB as the bytes, and any other
// type as such a text. A text longer than its parameter so far widens it, up to Banco::kMaiorTexto;
// beyond that the engine's own truncation error says it.
class Preparado {
 public:
  enum class Regra { Textos, Exata };

  Preparado(IAttachment* conexao, ITransaction* transacao, std::string_view sql, Regra regra,
            ThrowStatusWrapper* s);
  ~Preparado();  // never throws
  Preparado(const Preparado&) = delete;
  Preparado& operator=(const Preparado&) = delete;

  // A failure of the engine comes as a FalhaFb, without the lines a refused value gets only as a
  // parameter (SemPrefixoDeConversao in Preparado.cpp).
  void Executar(IAttachment* conexao, ITransaction* transacao, std::span<const std::string> valores,
                ThrowStatusWrapper* s);
  void Executar(IAttachment* conexao, ITransaction* transacao,
                std::span<const std::optional<std::string>> valores, ThrowStatusWrapper* s);

 private:
  struct Parametro {
    unsigned tipo = 0;     // how it travels: SQL_VARYING, SQL_DOUBLE, SQL_FLOAT or SQL_BLOB
    unsigned subtipo = 0;  // a BLOB's
    unsigned tamanho = 0;  // a text's room
    unsigned deslocamento = 0, nulo = 0;
  };

  template <typename Valor>
  void Enviar(IAttachment* conexao, ITransaction* transacao, std::span<const Valor> valores,
              ThrowStatusWrapper* s);
  void Descrever(ThrowStatusWrapper* s);

  Posse<IStatement> comando_;
  Posse<IMessageMetadata> meta_;
  std::vector<Parametro> parametros_;
  std::vector<unsigned char> mensagem_;
};

}  // namespace caldoria::firebird
