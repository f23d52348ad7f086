#include "cli/Argumentos.h"

#include <charconv>

namespace caldoria::cli {

Argumentos::Argumentos(const std::vector<std::string>& palavras, const DescricaoComando& comando)
    : comando_(comando) {
  for (size_t i = 0; i < palavras.size(); ++i) {
    const std::string& palavra = palavras[i];
    if (palavra == "--") {
      posicionais_.insert(posicionais_.end(), palavras.begin() + static_cast<ptrdiff_t>(i) + 1,
                          palavras.end());
      break;
    }
    for (const OpcaoDoComando& deTodos : OpcoesDeTodos()) {
      const cli::Opcao& opcao = deTodos.opcao;
      if (palavra == "--" + std::string(opcao.nome) ||
          (opcao.curta && palavra == std::string{'-', opcao.curta}))
        pedido_ = opcao.nome == "version" ? Texto::versao : Texto::ajuda;
    }
    if (pedido_ != Texto::nenhum) return;
    if (palavra.size() < 2 || palavra[0] != '-') {
      posicionais_.push_back(palavra);
      continue;
    }
    // GNU's two spellings of a value: "--name value" and "--name=value".
    const size_t igual = palavra.find('=');
    const std::string opcao = palavra.substr(0, igual), nome = opcao.substr(2);
    if (opcao.rfind("--", 0) != 0) throw ErroDeUso("opção desconhecida: " + opcao);
    const OpcaoDoComando* declarada = nullptr;
    for (const OpcaoDoComando& o : comando.opcoes)
      if (o.opcao.nome == nome) declarada = &o;
    if (!declarada) throw ErroDeUso("opção desconhecida: " + opcao);
    if (declarada->opcao.valor.empty()) {
      if (igual != std::string::npos) throw ErroDeUso("a opção " + opcao + " não leva valor");
      if (!sinais_.insert(nome).second) throw ErroDeUso("opção repetida: " + opcao);
      continue;
    }
    if (igual == std::string::npos && i + 1 >= palavras.size())
      throw ErroDeUso("falta o valor da opção " + opcao);
    if (opcoes_.count(nome)) throw ErroDeUso("opção repetida: " + opcao);
    opcoes_[nome] = igual == std::string::npos ? palavras[++i] : palavra.substr(igual + 1);
  }
}

const Opcao& Argumentos::Declarada(const std::string& nome) const {
  for (const OpcaoDoComando& o : comando_.opcoes)
    if (o.opcao.nome == nome) return o.opcao;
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
  if (erro != std::errc() || fim != texto->data() + texto->size() || valor < minimo || valor > maximo)
    throw ErroDeUso("--" + nome + " espera um número inteiro " +
                    (maximo == std::numeric_limits<int32_t>::max()
                         ? "a partir de " + std::to_string(minimo)
                         : "de " + std::to_string(minimo) + " a " + std::to_string(maximo)) +
                    ", não '" + *texto + "'");
  return valor;
}

}  // namespace caldoria::cli
