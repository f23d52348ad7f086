#include "platform/firebird/Banco.h"

#include <string.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "Abertura.h"
#include "Cliente.h"
#include "Colunas.h"
#include "Explicacao.h"
#include "Preparado.h"
#include "Senha.h"
#include "platform/text/Erro.h"

namespace caldoria::firebird {

namespace {

constexpr size_t kMaxPreparados = 16;

}  // namespace

struct Banco::Estado {
  std::string nome;
  std::string usuario = "SYSDBA";
  std::optional<Senha> senha;
  // The password asked for the open connection: kept only until it closes, for AbrirLeitura.
  std::optional<Senha> senhaPedida;
  std::vector<std::string> reservaDeEscrita;
  std::function<std::optional<std::string>()> pedidoDeSenha;
  std::chrono::seconds tempoLimiteConexao = kTempoLimiteConexao;
  std::chrono::seconds esperaPorBloqueio = kEsperaPorBloqueio;
  Posse<IAttachment> conexao;
  Posse<ITransaction> transacao;
  // The statements prepared for ExecutarComParametros, by text, and the one ExecutarExato keeps, with
  // its text; freed before the connection closes.
  std::unordered_map<std::string, std::unique_ptr<Preparado>> preparados;
  std::unique_ptr<Preparado> exato;
  std::string textoExato;

  // The connection CancelarOperacao reaches from another thread: set once connected, cleared before
  // it is detached or dropped, both under the lock.
  std::mutex mutexCancelavel;
  IAttachment* cancelavel = nullptr;
  std::atomic<bool> cancelada{false};

  void DefinirCancelavel(IAttachment* conexao) {
    std::lock_guard trava(mutexCancelavel);
    cancelavel = conexao;
  }

  // A call on the connection; its failure gets the operator's line.
  template <typename F>
  auto Chamar(F&& chamada) {
    try {
      return firebird::Chamar(std::forward<F>(chamada));
    } catch (const FalhaFb& falha) {
      throw Explicar(falha, nome, usuario);
    }
  }

  // A statement with '?' markers, prepared under the rule (or found prepared), executed with the
  // values in the open transaction.
  template <typename Valores>
  void Enviar(std::string_view sql, Preparado::Regra regra, Valores valores) {
    Chamar([&](ThrowStatusWrapper* s) {
      Preparado& preparado = regra == Preparado::Regra::Textos ? PorTexto(sql, s) : Exato(sql, s);
      preparado.Executar(conexao.get(), transacao.get(), valores, s);
    });
  }
  Preparado& PorTexto(std::string_view sql, ThrowStatusWrapper* s) {
    auto achado = preparados.find(std::string(sql));
    if (achado == preparados.end()) {
      // A run uses one or two texts; a caller that sends ever new ones does not pile them up.
      if (preparados.size() >= kMaxPreparados) preparados.clear();
      achado = preparados
                   .emplace(std::string(sql), std::make_unique<Preparado>(conexao.get(), transacao.get(), sql,
                                                                          Preparado::Regra::Textos, s))
                   .first;
    }
    return *achado->second;
  }
  Preparado& Exato(std::string_view sql, ThrowStatusWrapper* s) {
    if (!exato || textoExato != sql) {
      exato.reset();
      exato = std::make_unique<Preparado>(conexao.get(), transacao.get(), sql, Preparado::Regra::Exata, s);
      textoExato = sql;
    }
    return *exato;
  }

  // Runs a query in the open transaction: its columns go to `antes`, then each fetched row to `linha`.
  template <typename Antes, typename F>
  void Percorrer(std::string_view sql, Antes&& antes, F&& linha) {
    Chamar([&](ThrowStatusWrapper* s) {
      Posse<IStatement> comando(conexao->prepare(s, transacao.get(), static_cast<unsigned>(sql.size()),
                                                 sql.data(), kDialeto,
                                                 IStatement::PREPARE_PREFETCH_METADATA));
      Posse<IMessageMetadata> meta(comando->getOutputMetadata(s));
      const std::vector<Coluna> colunas = Colunas(meta.get(), s);
      antes(colunas);
      std::vector<unsigned char> buffer(meta->getMessageLength(s));
      Posse<IResultSet> cursor(comando->openCursor(s, transacao.get(), nullptr, nullptr, meta.get(), 0));
      while (cursor->fetchNext(s, buffer.data()) == IStatus::RESULT_OK) linha(colunas, buffer.data(), s);
      cursor->close(s);
      cursor.Esquecer();
      comando->free(s);
      comando.Esquecer();
    });
  }
};

Banco::Banco() : estado_(std::make_unique<Estado>()) {}

Banco::~Banco() {
  // Never throws: whatever the library refuses now, the handles are dropped with the connection, and
  // the server drops the work.
  try {
    Desconectar();
  } catch (...) {
  }
}

void Banco::DefinirNome(const std::string& nome) {
  if (nome == estado_->nome) return;
  if (Conectado()) throw Erro("Cannot perform operation -- DB is currently open");
  estado_->nome = nome;
}

const std::string& Banco::Nome() const {
  return estado_->nome;
}
void Banco::DefinirUsuario(const std::string& usuario) {
  estado_->usuario = usuario;
}
const std::string& Banco::Usuario() const {
  return estado_->usuario;
}
void Banco::DefinirSenha(const std::string& senha) {
  estado_->senha.reset();
  estado_->senha.emplace(senha);
}
void Banco::DefinirPedidoDeSenha(std::function<std::optional<std::string>()> pedido) {
  estado_->pedidoDeSenha = std::move(pedido);
}
void Banco::DefinirTempoLimiteConexao(std::chrono::seconds limite) {
  estado_->tempoLimiteConexao = limite;
}
void Banco::DefinirEsperaPorBloqueio(std::chrono::seconds espera) {
  estado_->esperaPorBloqueio = espera;
}
void Banco::DefinirReservaDeEscrita(std::vector<std::string> tabelas) {
  estado_->reservaDeEscrita = std::move(tabelas);
}
bool Banco::Conectado() const {
  return static_cast<bool>(estado_->conexao);
}

void Banco::Conectar() {
  if (Conectado()) return;
  Ligar(false);
}

void Banco::Criar() {
  if (Conectado()) throw Erro("Cannot perform operation -- DB is currently open");
  Ligar(true);
}

void Banco::Ligar(bool criar) {
  Estado& e = *estado_;
  if (!e.senha) TomarSenhaDoAmbiente(e.senha);
  const auto inicio = std::chrono::steady_clock::now();
  const auto abrir = [&](const Senha* senha) {
    return Abrir(e.nome, e.usuario, senha, criar, e.tempoLimiteConexao);
  };
  // What a refused connection tells the operator.
  const auto recusada = [&](const FalhaFb& falha) {
    e.senhaPedida.reset();
    // The library's bound on the wait for the server ends as a rejected connection.
    if (falha.Tem(isc_connect_reject) && std::chrono::steady_clock::now() - inicio >= e.tempoLimiteConexao)
      return SemResposta(falha, e.nome, e.tempoLimiteConexao);
    return Explicar(falha, e.nome, e.usuario);
  };
  try {
    e.conexao = abrir(e.senha ? &*e.senha : nullptr);
  } catch (const FalhaFb& falha) {
    // The server wants a password and none was given: ask once; no answer keeps the refusal. The
    // answer serves this connection only.
    if (!falha.Tem(isc_login) || e.senha || !e.pedidoDeSenha) throw recusada(falha);
    std::optional<std::string> resposta = e.pedidoDeSenha();
    if (!resposta) throw recusada(falha);
    e.senhaPedida.emplace(*resposta);
    explicit_bzero(resposta->data(), resposta->size());
    try {
      e.conexao = abrir(&*e.senhaPedida);
    } catch (const FalhaFb& comSenha) {
      throw recusada(comSenha);
    }
  }
  e.DefinirCancelavel(e.conexao.get());
}

void Banco::Desconectar() {
  if (!Conectado()) return;
  Estado& e = *estado_;
  // Whatever fails, everything is dropped; the first failure is raised at the end.
  std::exception_ptr falha;
  if (TransacaoAberta()) {
    try {
      Desfazer();
    } catch (...) {
      falha = std::current_exception();
      e.transacao.Largar();
    }
  }
  e.preparados.clear();
  e.exato.reset();
  e.textoExato.clear();
  e.senhaPedida.reset();
  e.DefinirCancelavel(nullptr);
  try {
    e.Chamar([&](ThrowStatusWrapper* s) { e.conexao->detach(s); });
    e.conexao.Esquecer();
  } catch (...) {
    // A lost connection cannot detach; it is gone all the same.
    if (!falha) falha = std::current_exception();
    e.conexao.Largar();
  }
  if (falha) std::rethrow_exception(falha);
}

bool Banco::Responde() noexcept {
  if (!Conectado()) return false;
  Posse<IStatus> status(Mestre()->getStatus());
  CheckStatusWrapper verificado(status.get());
  estado_->conexao->ping(&verificado);
  return (verificado.getState() & IStatus::STATE_ERRORS) == 0;
}

void Banco::CancelarOperacao() noexcept {
  Estado& e = *estado_;
  e.cancelada = true;
  std::lock_guard trava(e.mutexCancelavel);
  if (e.cancelavel == nullptr) return;
  Posse<IStatus> status(Mestre()->getStatus());
  CheckStatusWrapper verificado(status.get());
  // Nothing running, or the connection lost: nothing to cancel, and nothing to tell.
  e.cancelavel->cancelOperation(&verificado, fb_cancel_raise);
}

bool Banco::Cancelada() const noexcept {
  return estado_->cancelada;
}

void Banco::IniciarTransacao() {
  Iniciar(false);
}

void Banco::IniciarLeitura() {
  Iniciar(true);
}

void Banco::Iniciar(bool somenteLeitura) {
  if (!Conectado()) throw Erro("Cannot perform operation -- DB is not open");
  if (TransacaoAberta()) throw Erro("Transaction is active");
  Estado& e = *estado_;
  e.cancelada = false;
  e.transacao = e.Chamar([&](ThrowStatusWrapper* s) {
    // The library's default (a snapshot that writes and waits), the wait bounded; or a snapshot that
    // only reads.
    Posse<IXpbBuilder> tpb(Mestre()->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::TPB, nullptr, 0));
    tpb->insertTag(s, isc_tpb_concurrency);
    tpb->insertTag(s, somenteLeitura ? isc_tpb_read : isc_tpb_write);
    if (e.esperaPorBloqueio.count() > 0) {
      tpb->insertTag(s, isc_tpb_wait);
      tpb->insertInt(s, isc_tpb_lock_timeout, static_cast<int>(e.esperaPorBloqueio.count()));
    } else {
      tpb->insertTag(s, isc_tpb_nowait);
    }
    if (!somenteLeitura) {
      for (const std::string& tabela : e.reservaDeEscrita) {
        tpb->insertString(s, isc_tpb_lock_write, tabela.c_str());
        tpb->insertTag(s, isc_tpb_protected);
      }
    }
    return Posse<ITransaction>(e.conexao->startTransaction(s, tpb->getBufferLength(s), tpb->getBuffer(s)));
  });
}

std::unique_ptr<Banco> Banco::AbrirLeitura() const {
  if (!Conectado()) throw Erro("Cannot perform operation -- DB is not open");
  const Estado& e = *estado_;
  auto leitura = std::make_unique<Banco>();
  Estado& l = *leitura->estado_;
  l.nome = e.nome;
  l.usuario = e.usuario;
  l.tempoLimiteConexao = e.tempoLimiteConexao;
  l.esperaPorBloqueio = e.esperaPorBloqueio;
  if (const Senha* senha = e.senhaPedida ? &*e.senhaPedida : e.senha ? &*e.senha : nullptr)
    l.senha.emplace(senha->c_str());
  leitura->Conectar();
  leitura->IniciarLeitura();
  return leitura;
}

// A commit or rollback that succeeds frees the transaction; one that fails leaves it open, as the
// library does, for the caller to try again or roll back.
void Banco::Confirmar() {
  if (!TransacaoAberta()) throw Erro("Transaction is not active");
  estado_->Chamar([&](ThrowStatusWrapper* s) { estado_->transacao->commit(s); });
  estado_->transacao.Esquecer();
}

void Banco::Desfazer() {
  if (!TransacaoAberta()) throw Erro("Transaction is not active");
  estado_->Chamar([&](ThrowStatusWrapper* s) { estado_->transacao->rollback(s); });
  estado_->transacao.Esquecer();
}

bool Banco::TransacaoAberta() const {
  return static_cast<bool>(estado_->transacao);
}

void Banco::Executar(std::string_view sql) {
  if (!TransacaoAberta()) IniciarTransacao();
  estado_->Chamar([&](ThrowStatusWrapper* s) {
    estado_->conexao->execute(s, estado_->transacao.get(), static_cast<unsigned>(sql.size()), sql.data(),
                              kDialeto, nullptr, nullptr, nullptr, nullptr);
  });
}

void Banco::ExecutarComParametros(std::string_view sql, std::span<const std::string> valores) {
  if (!TransacaoAberta()) IniciarTransacao();
  estado_->Enviar(sql, Preparado::Regra::Textos, valores);
}

void Banco::LargarPreparado(std::string_view sql) noexcept {
  if (const auto achado = estado_->preparados.find(std::string(sql)); achado != estado_->preparados.end())
    estado_->preparados.erase(achado);
}

void Banco::ExecutarExato(std::string_view sql, std::span<const std::optional<std::string>> valores) {
  if (!TransacaoAberta()) IniciarTransacao();
  estado_->Enviar(sql, Preparado::Regra::Exata, valores);
}

void Banco::ConsultarLiterais(std::string_view sql,
                              const std::function<void(const std::vector<std::string>&)>& nomes,
                              const std::function<void(std::string_view)>& linha) {
  if (!TransacaoAberta()) IniciarTransacao();
  Estado& e = *estado_;
  std::string literais;
  const auto cabecalho = [&](const std::vector<Coluna>& colunas) {
    std::vector<std::string> nomesDasColunas;
    for (const Coluna& c : colunas) nomesDasColunas.push_back(c.nome);
    nomes(nomesDasColunas);
  };
  e.Percorrer(sql, cabecalho,
              [&](const std::vector<Coluna>& colunas, const unsigned char* dados, ThrowStatusWrapper* s) {
                literais.clear();
                for (size_t i = 0; i < colunas.size(); ++i) {
                  if (i) literais += ", ";
                  AcrescentarLiteral(literais, colunas[i], dados, e.conexao.get(), e.transacao.get(), s);
                }
                linha(literais);
              });
}

std::vector<Banco::Linha> Banco::Consultar(std::string_view sql) {
  if (!TransacaoAberta()) IniciarTransacao();
  std::vector<Linha> linhas;
  const auto nada = [](const std::vector<Coluna>&) {};
  estado_->Percorrer(
      sql, nada, [&](const std::vector<Coluna>& colunas, const unsigned char* dados, ThrowStatusWrapper*) {
        Linha& linha = linhas.emplace_back();
        for (const Coluna& c : colunas) linha.push_back(TextoDaColuna(c, dados));
      });
  return linhas;
}

}  // namespace caldoria::firebird
