#include <memory>

#include "app/ExecucaoConversao.h"
#include "cli/Argumentos.h"
#include "cli/LinhaDeComando.h"
#include "cli/Terminal.h"
#include "conversion/DestinoFirebird.h"
#include "conversion/ScriptSql.h"
#include "platform/firebird/Banco.h"
#include "platform/text/Windows1252.h"

namespace caldoria::cli {

// conversor-caldoria converter --planilha FILE [--banco DB] [--aba N] [--ultima-linha N] [--sql SCRIPT]
//                              [--usuario USER]
int ComandoConverter(const std::vector<std::string>& palavras) {
  const Argumentos args(palavras, {"planilha", "banco", "aba", "ultima-linha", "sql", "usuario"});
  if (!args.Posicionais().empty()) throw ErroDeUso{"argumento inesperado: " + args.Posicionais()[0]};
  const auto caminho = args.Opcao("planilha");
  if (!caminho) throw ErroDeUso{"falta --planilha"};
  const auto script = args.Opcao("sql");
  const auto nomeBanco = args.Opcao("banco");
  if (!script && !nomeBanco) throw ErroDeUso{"falta --banco (ou --sql)"};
  const int aba = args.Numero("aba", 1).value_or(1);
  const auto ultimaLinha = args.Numero("ultima-linha", 0);

  ApresentacaoTerminal tela;
  try {
    // The database first: a refused login should not wait for a long sheet to be read.
    firebird::Banco banco;
    std::unique_ptr<DestinoSql> destino;
    if (script) {
      destino = std::make_unique<ScriptSql>(*script);
    } else {
      banco.DefinirNome(*nomeBanco);
      if (const auto usuario = args.Opcao("usuario")) banco.DefinirUsuario(*usuario);
      banco.DefinirPedidoDeSenha([&banco] { return PedirSenha(banco.Usuario()); });
      banco.Conectar();
      destino = std::make_unique<DestinoFirebird>(banco);
    }

    TDMCotrolaExcel excel;
    excel.AbrirPlanilha(*caminho);
    excel.ObterAbas();
    excel.LiberarAbas();
    // Without a last row the staging finds the sheet's last used row in its one reading.
    std::optional<std::string> numLinha;
    if (ultimaLinha) numLinha = std::to_string(*ultimaLinha);

    TabelaMemoria cdsTabelaTemp("cdsTabelaTemp");
    const ResultadoConversao resultado = ExecutarRodada(excel, aba, numLinha, cdsTabelaTemp, *destino, tela);
    if (!resultado.sucesso) return 1;
    Escrever(stdout, Win1252("Produtos gravados: ") + std::to_string(resultado.produtos) + "\n");
    return 0;
  } catch (const std::exception& e) {
    tela.MostrarErro(MensagemErroConversao(e.what()));
    return 1;
  }
}

}  // namespace caldoria::cli
