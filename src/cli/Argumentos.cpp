/*
 * Sorts the words of a command line into flags, options with a value and positional words, checked
 * against the table of options the command declares. The constructor does all the parsing; Opcao,
 * Sinal and Numero then only look up its results. A mistake by the user throws ErroDeUso, while
 * asking for an option the command never declared throws logic_error, since that is a mistake in
 * the program.
 */
#include "cli/Argumentos.h"

#include <charconv>

namespace caldoria::cli {
namespace {

const Opcao* Achar(std::span<const OpcaoDoComando> opcoes, std::string_view nome) {
  for (const OpcaoDoComando& o : opcoes)
    if (o.opcao.nome == nome) return &o.opcao;
  return nullptr;
}

// --help, -h or --version: the text it asks for.
Argumentos::Texto TextoPedido(const std::string& palavra) {
  // Searches the options of all commands, not just the current one's.
  for (const OpcaoDoComando& o : OpcoesDeTodos())
    if (palavra == "--" + std::string(o.opcao.nome) ||
        (o.opcao.curta && palavra == std::string{'-', o.opcao.curta}))
      return o.opcao.nome == "version" ? Argumentos::Texto::versao : Argumentos::Texto::ajuda;
  return Argumentos::Texto::nenhum;
}

}  // namespace

Argumentos::Argumentos(const std::vector<std::string>& palavras, const DescricaoComando& comando)
    : comando_(comando) {
  for (size_t i = 0; i < palavras.size(); ++i) {
    const std::string& palavra = palavras[i];
    if (palavra == "--") {
      // After "--" every word is positional, even one that starts with a dash.
      posicionais_.insert(posicionais_.end(), palavras.begin() + static_cast<ptrdiff_t>(i) + 1,
                          palavras.end());
      break;
    }
    // Parsing stops here, so errors in later words go unreported, but an earlier one has already
    // thrown. An option's value never reaches this test, as line reading below skips over it.
    if ((pedido_ = cli::TextoPedido(palavra)) != Texto::nenhum) return;
    // A lone "-" is positional too.
    if (palavra.size() < 2 || palavra[0] != '-') {
      posicionais_.push_back(palavra);
      continue;
    }
    // GNU's two spellings of a value: "--name value" and "--name=value".
    const size_t igual = palavra.find('=');
    // Only the first '=' splits: "--banco=a=b" gives the name "banco" and the value "a=b".
    const std::string opcao = palavra.substr(0, igual), nome = opcao.substr(2);
    if (opcao.rfind("--", 0) != 0) throw ErroDeUso("opção desconhecida: " + opcao);
    // Inside the class, plain Opcao means the method, so the type needs cli::.
    const cli::Opcao* declarada = Achar(comando.opcoes, nome);
    if (!declarada) throw ErroDeUso("opção desconhecida: " + opcao);
    if (declarada->valor.empty()) {
      if (igual != std::string::npos) throw ErroDeUso("a opção " + opcao + " não leva valor");
      if (!sinais_.insert(nome).second) throw ErroDeUso("opção repetida: " + opcao);
      continue;
    }
    if (igual == std::string::npos && i + 1 >= palavras.size())
      throw ErroDeUso("falta o valor da opção " + opcao);
    if (opcoes_.count(nome)) throw ErroDeUso("opção repetida: " + opcao);
    // "--banco=" stores an empty value, which Opcao returns as present, not as nullopt.
    opcoes_[nome] = igual == std::string::npos ? palavras[++i] : palavra.substr(igual + 1);
  }
}

const Opcao& Argumentos::Declarada(const std::string& nome) const {
  if (const cli::Opcao* opcao = Achar(comando_.opcoes, nome)) return *opcao;
  throw std::logic_error("o comando não declara a opção --" + nome);
}

std::optional<std::string> Argumentos::Opcao(const std::string& nome) const {
  Declarada(nome);
  const auto achada = opcoes_.find(nome);
  if (achada == opcoes_.end()) return std::nullopt;
  return achada->second;
}

bool Argumentos::Sinal(const std::string& nome) const {
  Declarada(nome);
  return sinais_.count(nome) > 0;
}

std::optional<int32_t> Argumentos::Numero(const std::string& nome, int32_t minimo, int32_t maximo) const {
  const auto texto = Opcao(nome);
  if (!texto) return std::nullopt;
  int32_t valor = 0;
  const auto [fim, erro] = std::from_chars(texto->data(), texto->data() + texto->size(), valor);
  // The whole text must be a number: "12x" stops at the x and is refused, as are an empty value,
  // "+5" and a number too big for int32_t.
  if (erro != std::errc() || fim != texto->data() + texto->size() || valor < minimo || valor > maximo)
    throw ErroDeUso("--" + nome + " espera um número inteiro " +
                    (maximo == std::numeric_limits<int32_t>::max()
                         ? "a partir de " + std::to_string(minimo)
                         : "de " + std::to_string(minimo) + " a " + std::to_string(maximo)) +
                    ", não '" + *texto + "'");
  return valor;
}

}  // namespace caldoria::cli
