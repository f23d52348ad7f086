#include <csignal>
#include <cstdio>

#include "cli/Argumentos.h"
#include "cli/Interrupcao.h"
#include "cli/LinhaDeComando.h"
#include "cli/Terminal.h"
#include "controller/Controlador.h"
#include "excel/CargaDaAba.h"
#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria::cli {

// conversor-caldoria converter --planilha FILE [--banco DB] [--aba N] [--ultima-linha N] [--sql SCRIPT]
//                              [--usuario USER] [--sem-copia] [--verificar]
int ComandoConverter(const Argumentos& args) {
  const bool verificar = args.Sinal("verificar");
  if (!args.Posicionais().empty()) throw ErroDeUso("argumento inesperado: " + args.Posicionais()[0]);
  const auto caminho = args.Opcao("planilha");
  if (!caminho) throw ErroDeUso("falta --planilha");
  const auto script = args.Opcao("sql");
  const auto nomeBanco = args.Opcao("banco");
  if (!script && !nomeBanco) throw ErroDeUso("falta --banco (ou --sql)");
  const int aba = args.Numero("aba", 1).value_or(1);
  // The window's own check of the row, with its words: a usage error here.
  std::optional<int32_t> ultimaLinha;
  if (const auto texto = args.Opcao("ultima-linha")) {
    try {
      ultimaLinha = LerUltimaLinha(Utf8Valido(*texto) ? Utf8ParaWin1252(*texto) : *texto);
    } catch (const Erro& erro) {
      throw ErroDeUso(Win1252ParaUtf8(erro.what()));
    }
  }

  // A closed reader of the script or of the messages is an error to report, not a signal to die of.
  std::signal(SIGPIPE, SIG_IGN);
  Interrupcao interrupcao;
  ApresentacaoTerminal tela;
  tela.Vigiar(interrupcao);
  try {
    Controlador controlador(tela);
    controlador.GuardarCopias(!args.Sinal("sem-copia"));
    firebird::Banco& dbVentora = controlador.dbVentora();
    interrupcao.AoInterromper([&dbVentora] { dbVentora.CancelarOperacao(); });
    struct Desligar {
      Interrupcao& i;
      ~Desligar() { i.AoInterromper(nullptr); }
    } desligar{interrupcao};
    // The database first: a refused login should not wait for a long sheet to be read.
    // The check writes no script: it says what the run into one would do.
    if (script) {
      if (!verificar && controlador.GravarEmScript(*script)) tela.MensagensNoErroPadrao();
    } else {
      if (const auto usuario = args.Opcao("usuario")) dbVentora.DefinirUsuario(*usuario);
      dbVentora.DefinirPedidoDeSenha([&dbVentora] { return PedirSenha(dbVentora.Usuario()); });
      controlador.AbrirBanco(*nomeBanco);
    }
    controlador.ListarPlanilhas(*caminho);
    // Without a last row the staging finds the sheet's last used row in its one reading.
    std::optional<std::string> numLinha;
    if (ultimaLinha) numLinha = std::to_string(*ultimaLinha);
    if (verificar) {
      ResumoDaConversao resumo = controlador.Verificar(aba, numLinha);
      if (script) resumo.banco = Utf8Valido(*script) ? Utf8ParaWin1252(*script) : *script;
      std::string texto = TextoDaConfirmacao(resumo) + "\n";
      if (!resumo.verificacao.Aprovada()) texto += "\n" + MotivoDasRecusas(resumo.verificacao) + "\n";
      Escrever(stdout, texto);
      if (std::fflush(stdout) != 0) return 1;
      return resumo.verificacao.Aprovada() ? 0 : 1;
    }
    const ResultadoConversao resultado = controlador.Converter(aba, numLinha);
    if (!resultado.sucesso) return Interrupcao::Sinal() ? Interrupcao::Codigo() : 1;
    Escrever(tela.Saida(), Win1252("Produtos gravados: ") + std::to_string(resultado.produtos) + "\n");
    ContarCopia(controlador.UltimaCopia().value_or(std::filesystem::path()), controlador.AvisoDaCopia());
    // A reader that went away is told of, not a silent death by SIGPIPE: the work itself is done.
    if (std::fflush(tela.Saida()) != 0 || std::ferror(tela.Saida()))
      Escrever(stderr, Win1252("conversor-caldoria: a saída padrão foi fechada antes do fim das mensagens; "
                               "a conversão foi concluída e gravada.\n"));
    return 0;
  } catch (const std::exception& e) {
    tela.MostrarErro(verificar ? MensagemErroVerificacao(e.what()) : MensagemErroConversao(e.what()));
    return Interrupcao::Sinal() ? Interrupcao::Codigo() : 1;
  }
}

}  // namespace caldoria::cli
