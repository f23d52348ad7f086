#include "controller/Controlador.h"

#include <sys/stat.h>

#include <algorithm>

#include "backup/CopiaDeProdutos.h"
#include "backup/DiretorioDeCopias.h"
#include "controller/BancoDoVentora.h"
#include "controller/Sequencia.h"
#include "conversion/DestinoFirebird.h"
#include "conversion/ScriptSql.h"
#include "platform/firebird/NomeDoBanco.h"
#include "platform/processes/FinalizarProcesso.h"
#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

namespace {

std::string Caminho(const std::string& caminho) {
  return Utf8Valido(caminho) ? Utf8ParaWin1252(caminho) : caminho;
}

}  // namespace

Controlador::Controlador(Apresentacao& tela, std::chrono::milliseconds intervaloProgresso)
    : tela_(tela, intervaloProgresso), diretorioDeCopias_(DiretorioDeCopias()) {
  auto destino = std::make_unique<DestinoFirebird>(dbVentora_);
  firebird_ = destino.get();
  destino_ = std::move(destino);
}

Controlador::~Controlador() = default;

namespace {

void Largar(firebird::Banco& banco) {
  try {
    banco.Desconectar();
  } catch (...) {
    // A lost connection is dropped all the same.
  }
}

}  // namespace

void Controlador::AbrirBanco(const std::string& nome) {
  if (dbVentora_.Conectado() && dbVentora_.Nome() == nome) return Reconectar();
  Largar(dbVentora_);
  // A pipe, a device or a socket is no database: the engine would wait on it or fail with "Illegal
  // seek". A block device stays the engine's to judge (a database may live on one).
  struct stat info {};
  if (!firebird::NoServidor(nome) && ::stat(nome.c_str(), &info) == 0 &&
      (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode)))
    throw Erro(Formatar(
        "'%s' não é um arquivo comum, mas um dispositivo, um pipe ou um socket: escolha o arquivo do "
        "banco de dados do Ventora (.fdb).",
        {Caminho(nome)}));
  dbVentora_.DefinirNome(nome);
  dbVentora_.Conectar();
  // A database no run could write is not kept connected: the tool never names one it cannot use.
  try {
    ConferirBancoDoVentora(dbVentora_);
  } catch (...) {
    Largar(dbVentora_);
    throw;
  }
}

void Controlador::Reconectar() {
  if (!dbVentora_.Conectado() || dbVentora_.TransacaoAberta() || dbVentora_.Responde()) return;
  Largar(dbVentora_);
  dbVentora_.Conectar();
}

void Controlador::GuardarCopias(bool guardar) {
  diretorioDeCopias_.reset();
  if (guardar) diretorioDeCopias_ = DiretorioDeCopias();
}

bool Controlador::GravarEmScript(const std::string& caminho) {
  auto script = std::make_unique<ScriptSql>(caminho);
  const bool naSaidaPadrao = script->NaSaidaPadrao();
  firebird_ = nullptr;
  destino_ = std::move(script);
  script_ = caminho;
  return naSaidaPadrao;
}

bool Controlador::TransacaoAberta() const {
  return destino_->TransacaoAberta();
}

std::vector<std::string> Controlador::ListarPlanilhas(const std::string& caminho) {
  ControleExcel_.AbrirPlanilha(caminho);
  std::vector<std::string> abas = ControleExcel_.ObterAbas();
  ControleExcel_.LiberarAbas();
  return abas;
}

int32_t Controlador::UltimaLinha(int aba) {
  ControleExcel_.SelecionarAba(aba);
  return ControleExcel_.UltimaLinha();
}

void Controlador::DefinirConfirmacao(std::function<bool(const ResumoDaConversao&)> confirmar) {
  confirmar_ = std::move(confirmar);
}

// A failure that travels on clears the busy state too, so the window comes back usable and whoever
// catches it shows it.
template <typename Trabalho>
auto Controlador::Ocupado(Trabalho&& trabalho) {
  struct Ocupacao {
    Controlador& c;
    explicit Ocupacao(Controlador& controlador) : c(controlador) {
      c.EmExecucao_ = true;
      c.tela_.Ocupado(true);
    }
    ~Ocupacao() {
      c.EmExecucao_ = false;
      c.tela_.Ocupado(false);
    }
  } ocupacao(*this);
  return trabalho();
}

// Counted in a snapshot of its own, ended before a run's transaction starts with its reservation.
int64_t Controlador::ProdutosNoBanco() {
  Reconectar();
  dbVentora_.IniciarLeitura();
  try {
    const auto linhas = dbVentora_.Consultar("SELECT COUNT(*) FROM PRODUTO");
    dbVentora_.Desfazer();
    return std::stoll(linhas.at(0).at(0).value_or("0"));
  } catch (...) {
    if (dbVentora_.TransacaoAberta()) dbVentora_.Desfazer();
    throw;
  }
}

ResumoDaConversao Controlador::Resumir(const Verificacao& verificacao) {
  ResumoDaConversao resumo;
  resumo.banco = firebird_ ? dbVentora_.Nome() : script_;
  resumo.aba = ControleExcel_.NomeDaAba();
  if (firebird_ && dbVentora_.Conectado() && !dbVentora_.TransacaoAberta())
    resumo.produtosAtuais = ProdutosNoBanco();
  resumo.ultimaLinhaUsada = ControleExcel_.UltimaLinha();
  resumo.ultimaLinhaLida = cdsTabelaTemp_.QuantidadeRegistros();
  resumo.verificacao = verificacao;
  return resumo;
}

std::optional<int> Controlador::AbaAtual(int aba) {
  ControleExcel_.SelecionarAba(aba);  // a failure here changes nothing
  if (!ControleExcel_.Mudou()) return aba;
  const std::string nome = ControleExcel_.NomeDaAba();
  ControleExcel_.AbrirPlanilha(ControleExcel_.Caminho());
  const auto& abas = ControleExcel_.NomesDasAbas();
  const auto achada = std::find(abas.begin(), abas.end(), nome);
  if (achada == abas.end()) {
    alertaDaAba_ = Formatar(
        "A planilha mudou desde que foi escolhida e não tem mais a aba '%s'. Escolha a planilha "
        "e a aba de novo.",
        {nome});
    tela_.Alerta(alertaDaAba_);
    return std::nullopt;
  }
  return static_cast<int>(achada - abas.begin()) + 1;
}

ResultadoConversao Controlador::Converter(int abaEscolhida, const std::optional<std::string>& numLinha) {
  // Nothing to write to: said before the workbook is read.
  if (firebird_ && !dbVentora_.Conectado()) {
    ResultadoConversao alerta;
    alerta.mensagem = MensagemSemBanco();
    tela_.Alerta(alerta.mensagem);
    return alerta;
  }
  if (firebird_) Reconectar();
  const std::optional<int> atual = AbaAtual(abaEscolhida);
  if (!atual) {
    ResultadoConversao alerta;
    alerta.mensagem = alertaDaAba_;
    return alerta;
  }
  const int aba = *atual;
  ControleExcel_.SelecionarAba(aba);
  const ResultadoConversao resultado = Ocupado([&] {
    ultimaCopia_.reset();
    avisoDaCopia_.clear();
    CarregarAba(ControleExcel_, aba, numLinha, cdsTabelaTemp_, tela_);
    Sequencia sequencia(*destino_, tela_);
    if (firebird_ && diretorioDeCopias_) sequencia.CopiarPara(dbVentora_, *diretorioDeCopias_);
    Verificacao verificacao;
    Etapas etapas =
        EtapasDaConversao(*destino_, cdsTabelaTemp_, tela_, &verificacao, ControleExcel_.NomeDaAba());
    if (confirmar_) etapas.confirmar = [&] { return confirmar_(Resumir(verificacao)); };
    ResultadoConversao r = sequencia.Executar(etapas);
    ultimaCopia_ = sequencia.Copia();
    avisoDaCopia_ = sequencia.Aviso();
    return r;
  });
  FinalizarProcesso(NomeDoExcel());
  return resultado;
}

ResumoDaConversao Controlador::Verificar(int abaEscolhida, const std::optional<std::string>& numLinha) {
  if (firebird_) Reconectar();
  const std::optional<int> atual = AbaAtual(abaEscolhida);
  if (!atual) throw Erro(alertaDaAba_);
  const int aba = *atual;
  ResumoDaConversao resumo = Ocupado([&] {
    CarregarAba(ControleExcel_, aba, numLinha, cdsTabelaTemp_, tela_);
    const Verificacao verificacao = VerificarProdutos(cdsTabelaTemp_, tela_, ControleExcel_.NomeDaAba());
    tela_.Fase("");
    tela_.Status("");
    tela_.PosicaoBarra(0);
    return Resumir(verificacao);
  });
  FinalizarProcesso(NomeDoExcel());
  return resumo;
}

std::vector<DescricaoCopia> Controlador::CopiasDoBanco() const {
  std::vector<DescricaoCopia> copias;
  if (!dbVentora_.Conectado() || !diretorioDeCopias_) return copias;
  const std::string banco = firebird::NomeCanonico(dbVentora_.Nome());
  for (DescricaoCopia& copia : ListarCopias(*diretorioDeCopias_))
    if (copia.banco == banco) copias.push_back(std::move(copia));
  return copias;
}

void ConferirBancoDaCopia(const std::filesystem::path& copia, const std::string& nomeBanco) {
  DescricaoCopia descricao;
  if (!LerCabecalho(copia, descricao)) return;  // no copy: its reading says so
  const std::string banco = firebird::NomeCanonico(nomeBanco);
  if (descricao.banco == banco) return;
  throw Erro(
      Formatar("A cópia %s é do banco %s, não de %s. Para restaurá-la neste banco assim mesmo, "
               "use --outro-banco.",
               {Caminho(copia.string()), descricao.banco, Caminho(banco)}));
}

ResultadoConversao Controlador::Restaurar(const std::filesystem::path& copia, bool outroBanco) {
  if (!dbVentora_.Conectado()) {
    ResultadoConversao resultado;
    resultado.mensagem = MensagemErroRestauracao(Win1252(
        "Nenhum banco de dados está conectado. Escolha o banco de dados do Ventora e restaure de novo."));
    tela_.MostrarErro(resultado.mensagem);
    return resultado;
  }
  Reconectar();
  return Ocupado([&] {
    ultimaCopia_.reset();
    avisoDaCopia_.clear();
    // The restore writes to the connected database itself, whatever the runs write to.
    DestinoFirebird destino(dbVentora_);
    Sequencia sequencia(destino, tela_);
    if (diretorioDeCopias_) sequencia.CopiarPara(dbVentora_, *diretorioDeCopias_);
    std::optional<CopiaConferida> conferida;
    Etapas etapas;
    etapas.conferir = [&] {
      tela_.Fase(Win1252("Conferindo a cópia, Aguarde!"));
      tela_.Status("");
      tela_.PosicaoBarra(0);
      // The whole copy is read and checked before the transaction starts.
      tela_.Aguardar([&] {
        if (!outroBanco) ConferirBancoDaCopia(copia, dbVentora_.Nome());
        conferida.emplace(dbVentora_, copia);
      });
    };
    etapas.apagar = [&] { dbVentora_.Executar("Delete from PRODUTO"); };
    etapas.inserir = [&] {
      tela_.Fase(Win1252("Restaurando Produtos, Aguarde!"));
      Barra barra(tela_);
      const int64_t total = conferida->Produtos();
      barra.Iniciar(static_cast<int32_t>(total));
      const int64_t produtos = conferida->Inserir(dbVentora_, [&](int64_t n) {
        tela_.Status(Formatar("Restaurando Produto %d de %d", {std::to_string(n), std::to_string(total)}));
        tela_.ProcessarMensagens();
        barra.Avancar();
      });
      tela_.Fase("");
      tela_.Status("");
      barra.Zerar();
      return produtos;
    };
    etapas.sucesso = [](int64_t produtos, bool) {
      return Win1252("Produtos restaurados com sucesso!") + "\r" + Win1252("Produtos restaurados: ") +
             std::to_string(produtos);
    };
    etapas.falha = MensagemErroRestauracao;
    ResultadoConversao resultado = sequencia.Executar(etapas);
    ultimaCopia_ = sequencia.Copia();
    avisoDaCopia_ = sequencia.Aviso();
    return resultado;
  });
}

}  // namespace caldoria
