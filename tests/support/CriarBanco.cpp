#include "support/CriarBanco.h"

#include <vector>

#include "platform/firebird/Banco.h"
#include "platform/text/Texto.h"

namespace caldoria::test {

namespace {

// The statements of a script, split on the ';' outside texts, quoted names and comments. Pieces that
// hold only blanks and comments are no statements.
std::vector<std::string> InstrucoesDoScript(std::string_view script) {
  std::vector<std::string> comandos;
  size_t inicio = 0;
  bool temCodigo = false;
  for (size_t i = 0; i <= script.size();) {
    const std::string_view resto = script.substr(i);
    if (i == script.size() || resto[0] == ';') {
      if (temCodigo) comandos.push_back(Aparar(script.substr(inicio, i - inicio)));
      inicio = ++i;
      temCodigo = false;
      continue;
    }
    // The length of what starts here: a text, a quoted name, a comment (unclosed ones run to the end),
    // or this one character.
    const auto ate = [&](size_t achado, size_t mais) {
      return achado == std::string_view::npos ? resto.size() : achado + mais;
    };
    size_t fim = 1;
    bool comentario = false;
    if (resto[0] == '\'' || resto[0] == '"') {
      fim = ate(resto.find(resto[0], 1), 1);
    } else if (resto.starts_with("/*")) {
      fim = ate(resto.find("*/", 2), 2);
      comentario = true;
    } else if (resto.starts_with("--")) {
      fim = ate(resto.find('\n'), 0);
      comentario = true;
    }
    if (!comentario && static_cast<unsigned char>(resto[0]) > ' ') temCodigo = true;
    i += fim;
  }
  return comandos;
}

}  // namespace

void CriarBanco(const std::string& nome, const std::string& usuario, const std::string& senha,
                std::string_view script) {
  firebird::Banco banco;
  banco.DefinirNome(nome);
  banco.DefinirUsuario(usuario);
  if (!senha.empty()) banco.DefinirSenha(senha);
  banco.Criar();
  for (const std::string& comando : InstrucoesDoScript(script)) banco.Executar(comando);
  if (banco.TransacaoAberta()) banco.Confirmar();
}

}  // namespace caldoria::test
