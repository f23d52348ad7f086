#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "backup/CopiaDeProdutos.h"
#include "backup/DiretorioDeCopias.h"
#include "cli/Argumentos.h"
#include "cli/Campo.h"
#include "cli/Interrupcao.h"
#include "cli/LinhaDeComando.h"
#include "cli/Terminal.h"
#include "controller/Controlador.h"
#include "platform/firebird/Banco.h"
#include "platform/firebird/NomeDoBanco.h"
#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria::cli {

namespace fs = std::filesystem;

void ContarCopia(const fs::path& arquivo, const std::string& aviso) {
  if (!arquivo.empty()) {
    // The file's name goes out as the bytes the system gave, not through the code page.
    Escrever(stderr, Win1252("Cópia dos produtos substituídos: "));
    std::fputs((arquivo.string() + "\n").c_str(), stderr);
  }
  if (!aviso.empty()) Escrever(stderr, "conversor-caldoria: " + aviso + "\n");
}

// conversor-caldoria restaurar COPIA --banco DB [--usuario USER] [--sem-copia] [--outro-banco]
// Puts a copy back through the controller's sequence, as atomic as a run; the products it replaces
// are copied first, as a run's are, so a restore can be undone too.
int ComandoRestaurar(const Argumentos& args) {
  if (args.Posicionais().empty()) throw ErroDeUso("falta a cópia a restaurar");
  if (args.Posicionais().size() > 1) throw ErroDeUso("argumento inesperado: " + args.Posicionais()[1]);
  const auto nomeBanco = args.Opcao("banco");
  if (!nomeBanco) throw ErroDeUso("falta --banco");

  std::signal(SIGPIPE, SIG_IGN);
  Interrupcao interrupcao;
  ApresentacaoTerminal tela;
  tela.Vigiar(interrupcao);
  // The command says what it restored in its own line, as scripts read it.
  tela.SemCaixaDeInformacao();
  Controlador controlador(tela);
  controlador.GuardarCopias(!args.Sinal("sem-copia"));
  firebird::Banco& banco = controlador.dbVentora();
  interrupcao.AoInterromper([&banco] { banco.CancelarOperacao(); });
  struct Desligar {
    Interrupcao& i;
    ~Desligar() { i.AoInterromper(nullptr); }
  } desligar{interrupcao};
  try {
    // Another database's copy is refused before connecting.
    if (!args.Sinal("outro-banco")) ConferirBancoDaCopia(args.Posicionais()[0], *nomeBanco);
    if (const auto usuario = args.Opcao("usuario")) banco.DefinirUsuario(*usuario);
    banco.DefinirPedidoDeSenha([&banco] { return PedirSenha(banco.Usuario()); });
    controlador.AbrirBanco(*nomeBanco);
  } catch (const std::exception& e) {
    tela.MostrarErro(MensagemErroRestauracao(e.what()));
    return Interrupcao::Sinal() ? Interrupcao::Codigo() : 1;
  }
  const ResultadoConversao resultado =
      controlador.Restaurar(args.Posicionais()[0], args.Sinal("outro-banco"));
  if (!resultado.sucesso) return Interrupcao::Sinal() ? Interrupcao::Codigo() : 1;
  Escrever(stdout, Win1252("Produtos restaurados: ") + std::to_string(resultado.produtos) + "\n");
  ContarCopia(controlador.UltimaCopia().value_or(fs::path()), controlador.AvisoDaCopia());
  return 0;
}

// conversor-caldoria copias [--banco DB]
// One line per copy, newest first: time, database, number of products and file, separated by TAB.
int ComandoCopias(const Argumentos& args) {
  if (!args.Posicionais().empty()) throw ErroDeUso("argumento inesperado: " + args.Posicionais()[0]);
  const auto banco = args.Opcao("banco");
  // A copy names its database by the canonical name: a local file by where it is, however it was
  // named here; a server's database by its name.
  const auto canonico = banco ? std::optional(firebird::NomeCanonico(*banco)) : std::nullopt;
  for (const DescricaoCopia& copia : ListarCopias(DiretorioDeCopias())) {
    if (canonico && copia.banco != *canonico) continue;
    // The names are the bytes the system gave: written as they are, escaped.
    const std::string linha = Escapado(copia.data) + "\t" + Escapado(copia.banco) + "\t" +
                              std::to_string(copia.produtos) + "\t" + Escapado(copia.arquivo.native()) + "\n";
    std::fwrite(linha.data(), 1, linha.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace caldoria::cli
