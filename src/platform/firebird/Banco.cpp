#include "platform/firebird/Banco.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria::firebird {

using namespace Firebird;

namespace {

constexpr unsigned kDialeto = 1;

IMaster* Mestre() {
  return fb_get_master_interface();
}

// A failure of the library: its own text, one line per entry of the status vector, and the codes
// of the vector for the few callers that react to one.
class FalhaFb : public Erro {
 public:
  explicit FalhaFb(IStatus* status) : Erro(Texto(status)), codigos_(Codigos(status)) {}
  bool Tem(ISC_STATUS codigo) const {
    return std::find(codigos_.begin(), codigos_.end(), codigo) != codigos_.end();
  }

 private:
  static std::string Texto(IStatus* status) {
    std::string texto;
    const ISC_STATUS* vetor = status->getErrors();
    char linha[1024];
    while (fb_interpret(linha, sizeof linha, &vetor) > 0) {
      if (!texto.empty()) texto += '\n';
      texto += linha;
    }
    return texto;
  }
  static std::vector<ISC_STATUS> Codigos(IStatus* status) {
    // (kind, value) pairs, a C string with its length taking one more; codes follow isc_arg_gds.
    std::vector<ISC_STATUS> codigos;
    for (const ISC_STATUS* v = status->getErrors(); v[0] != isc_arg_end; v += v[0] == isc_arg_cstring ? 3 : 2)
      if (v[0] == isc_arg_gds) codigos.push_back(v[1]);
    return codigos;
  }
  std::vector<ISC_STATUS> codigos_;
};

// Every call into the library goes through here: one status wrapper per call, and its failure
// becomes a FalhaFb.
template <typename F>
auto Chamar(F&& chamada) {
  struct Status : ThrowStatusWrapper {
    Status() : ThrowStatusWrapper(Mestre()->getStatus()) {}
    ~Status() { dispose(); }
  } status;
  try {
    return chamada(&status);
  } catch (const FbException& e) {
    throw FalhaFb(e.getStatus());
  }
}

std::optional<std::string> SenhaDoAmbiente() {
  const char* senha = std::getenv("ISC_PASSWORD");
  if (senha == nullptr) return std::nullopt;
  return std::string(senha);
}

// Opens or creates a database: dialect 1, no character set (texts go as the bytes they are), the user,
// and the password only when there is one; the embedded engine needs none.
IAttachment* Abrir(const std::string& nome, const std::string& usuario,
                   const std::optional<std::string>& senha, bool criar) {
  return Chamar([&](ThrowStatusWrapper* s) {
    IXpbBuilder* dpb = Mestre()->getUtilInterface()->getXpbBuilder(s, IXpbBuilder::DPB, nullptr, 0);
    IProvider* provedor = Mestre()->getDispatcher();
    try {
      dpb->insertInt(s, isc_dpb_sql_dialect, kDialeto);
      dpb->insertString(s, isc_dpb_user_name, usuario.c_str());
      if (senha) dpb->insertString(s, isc_dpb_password, senha->c_str());
      if (criar) {
        dpb->insertInt(s, isc_dpb_page_size, 8192);
        dpb->insertString(s, isc_dpb_set_db_charset, "NONE");
      }
      const unsigned tamanho = dpb->getBufferLength(s);
      const unsigned char* buffer = dpb->getBuffer(s);
      IAttachment* conexao = criar ? provedor->createDatabase(s, nome.c_str(), tamanho, buffer)
                                   : provedor->attachDatabase(s, nome.c_str(), tamanho, buffer);
      dpb->dispose();
      provedor->release();
      return conexao;
    } catch (...) {
      dpb->dispose();
      provedor->release();
      throw;
    }
  });
}

// The library's text, headed by a line the operator understands where the library's alone is obscure.
// The password never appears: the library does not repeat it, and nor do we.
Erro Explicar(const FalhaFb& falha, const std::string& nome, const std::string& usuario) {
  if (falha.Tem(isc_login))
    return Erro(Formatar("O servidor recusou o usuário '%s' ou a senha.", {Utf8ParaWin1252(usuario)}) + "\n" +
                falha.what());
  // Another process has the file open with its own embedded engine, which locks it for itself.
  if (falha.Tem(isc_already_opened))
    return Erro(
        Formatar("O banco de dados '%s' está em uso por outro programa. Feche esse programa e tente de "
                 "novo.",
                 {Utf8ParaWin1252(nome)}) +
        "\n" + falha.what());
  return falha;
}

// Gives the handle back to the library after a call on it failed: the only way left to free it.
template <typename Interface>
void Largar(Interface*& objeto) {
  objeto->release();
  objeto = nullptr;
}

}  // namespace

struct Banco::Estado {
  std::string nome;
  std::string usuario = "SYSDBA";
  std::optional<std::string> senha;
  std::function<std::optional<std::string>()> pedidoDeSenha;
  IAttachment* conexao = nullptr;
  ITransaction* transacao = nullptr;
};

Banco::Banco() : estado_(std::make_unique<Estado>()) {}

Banco::~Banco() {
  // Never throws: whatever the library refuses now, the server drops with the connection.
  try {
    if (estado_->transacao) Desfazer();
  } catch (const Erro&) {
    Largar(estado_->transacao);
  }
  try {
    Desconectar();
  } catch (const Erro&) {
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
  estado_->senha = senha;
}
void Banco::DefinirPedidoDeSenha(std::function<std::optional<std::string>()> pedido) {
  estado_->pedidoDeSenha = std::move(pedido);
}
bool Banco::Conectado() const {
  return estado_->conexao != nullptr;
}

void Banco::Conectar() {
  if (Conectado()) return;
  std::optional<std::string> senha = estado_->senha ? estado_->senha : SenhaDoAmbiente();
  try {
    try {
      estado_->conexao = Abrir(estado_->nome, estado_->usuario, senha, false);
    } catch (const FalhaFb& falha) {
      // The server wants a password and none was given: ask once; no answer keeps the refusal.
      if (!falha.Tem(isc_login) || senha || !estado_->pedidoDeSenha || !(senha = estado_->pedidoDeSenha()))
        throw;
      estado_->conexao = Abrir(estado_->nome, estado_->usuario, senha, false);
    }
  } catch (const FalhaFb& falha) {
    throw Explicar(falha, estado_->nome, estado_->usuario);
  }
}

void Banco::Desconectar() {
  if (!Conectado()) return;
  if (TransacaoAberta()) Desfazer();
  try {
    Chamar([&](ThrowStatusWrapper* s) { estado_->conexao->detach(s); });
    estado_->conexao = nullptr;
  } catch (const Erro&) {
    // A lost connection cannot detach; it is gone all the same.
    Largar(estado_->conexao);
    throw;
  }
}

void Banco::IniciarTransacao() {
  if (!Conectado()) throw Erro("Cannot perform operation -- DB is not open");
  if (TransacaoAberta()) throw Erro("Transaction is active");
  estado_->transacao =
      Chamar([&](ThrowStatusWrapper* s) { return estado_->conexao->startTransaction(s, 0, nullptr); });
}

// A commit or rollback that succeeds frees the transaction; one that fails leaves it open, as the
// library does, for the caller to try again or roll back.
void Banco::Confirmar() {
  if (!TransacaoAberta()) throw Erro("Transaction is not active");
  Chamar([&](ThrowStatusWrapper* s) { estado_->transacao->commit(s); });
  estado_->transacao = nullptr;
}

void Banco::Desfazer() {
  if (!TransacaoAberta()) throw Erro("Transaction is not active");
  Chamar([&](ThrowStatusWrapper* s) { estado_->transacao->rollback(s); });
  estado_->transacao = nullptr;
}

bool Banco::TransacaoAberta() const {
  return estado_->transacao != nullptr;
}

void Banco::Executar(std::string_view sql) {
  if (!TransacaoAberta()) IniciarTransacao();
  Chamar([&](ThrowStatusWrapper* s) {
    estado_->conexao->execute(s, estado_->transacao, static_cast<unsigned>(sql.size()), sql.data(), kDialeto,
                              nullptr, nullptr, nullptr, nullptr);
  });
}

namespace {

std::string TextoDouble(double valor) {
  char buffer[32];
  const auto fim = std::to_chars(buffer, buffer + sizeof buffer, valor).ptr;
  return std::string(buffer, fim);
}

std::string TextoEscalado(int64_t valor, int escala) {
  const uint64_t modulo = valor < 0 ? 0 - static_cast<uint64_t>(valor) : static_cast<uint64_t>(valor);
  std::string digitos = std::to_string(modulo);
  if (escala >= 0) {
    if (modulo != 0) digitos += std::string(escala, '0');
  } else {
    const size_t casas = -escala;
    if (digitos.size() <= casas) digitos.insert(0, casas - digitos.size() + 1, '0');
    digitos.insert(digitos.size() - casas, ".");
  }
  return (valor < 0 ? "-" : "") + digitos;
}

std::string TextoData(ISC_DATE data) {
  unsigned ano, mes, dia;
  Mestre()->getUtilInterface()->decodeDate(data, &ano, &mes, &dia);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", ano, mes, dia);
  return buffer;
}

std::string TextoHora(ISC_TIME hora) {
  unsigned h, m, s, fracao;
  Mestre()->getUtilInterface()->decodeTime(hora, &h, &m, &s, &fracao);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", h, m, s);
  return buffer;
}

// One column of a fetched row as text. (In dialect 1 a DATE column is a timestamp.)
std::optional<std::string> Valor(IMessageMetadata* meta, ThrowStatusWrapper* s, unsigned i,
                                 const unsigned char* linha) {
  if (*reinterpret_cast<const short*>(linha + meta->getNullOffset(s, i))) return std::nullopt;
  const unsigned char* dado = linha + meta->getOffset(s, i);
  const int escala = meta->getScale(s, i);
  const auto ler = [&](auto valor) {
    std::memcpy(&valor, dado, sizeof valor);
    return valor;
  };
  switch (meta->getType(s, i) & ~1u) {
    case SQL_TEXT:
      return std::string(reinterpret_cast<const char*>(dado), meta->getLength(s, i));
    case SQL_VARYING:
      return std::string(reinterpret_cast<const char*>(dado) + 2, ler(uint16_t{}));
    case SQL_SHORT:
      return TextoEscalado(ler(int16_t{}), escala);
    case SQL_LONG:
      return TextoEscalado(ler(int32_t{}), escala);
    case SQL_INT64:
      return TextoEscalado(ler(int64_t{}), escala);
    case SQL_FLOAT:
      return TextoDouble(ler(float{}));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return TextoDouble(ler(double{}));
    case SQL_TYPE_DATE:
      return TextoData(ler(ISC_DATE{}));
    case SQL_TYPE_TIME:
      return TextoHora(ler(ISC_TIME{}));
    case SQL_TIMESTAMP: {
      const auto t = ler(ISC_TIMESTAMP{});
      return TextoData(t.timestamp_date) + " " + TextoHora(t.timestamp_time);
    }
    case SQL_BOOLEAN:
      return ler(uint8_t{}) ? "TRUE" : "FALSE";
    default:
      throw Erro(Formatar("A consulta não lê a coluna %s: tipo %d.",
                          {meta->getAlias(s, i), std::to_string(meta->getType(s, i))}));
  }
}

}  // namespace

std::vector<Banco::Linha> Banco::Consultar(std::string_view sql) {
  if (!TransacaoAberta()) IniciarTransacao();
  return Chamar([&](ThrowStatusWrapper* s) {
    std::vector<Linha> linhas;
    IStatement* comando =
        estado_->conexao->prepare(s, estado_->transacao, static_cast<unsigned>(sql.size()), sql.data(),
                                  kDialeto, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = nullptr;
    IResultSet* cursor = nullptr;
    try {
      meta = comando->getOutputMetadata(s);
      std::vector<unsigned char> buffer(meta->getMessageLength(s));
      cursor = comando->openCursor(s, estado_->transacao, nullptr, nullptr, meta, 0);
      const unsigned colunas = meta->getCount(s);
      while (cursor->fetchNext(s, buffer.data()) == IStatus::RESULT_OK) {
        Linha& linha = linhas.emplace_back();
        for (unsigned i = 0; i < colunas; ++i) linha.push_back(Valor(meta, s, i, buffer.data()));
      }
      cursor->close(s);
      cursor = nullptr;
      comando->free(s);
      comando = nullptr;
    } catch (...) {
      if (cursor) cursor->release();
      if (comando) comando->release();
      if (meta) meta->release();
      throw;
    }
    meta->release();
    return linhas;
  });
}

namespace {

// The statements of a script, split on the ';' outside texts, quoted names and comments. Pieces that
// hold only blanks and comments are no statements.
std::vector<std::string> Comandos(std::string_view script) {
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
  std::optional<std::string> comSenha;
  if (!senha.empty()) comSenha = senha;
  IAttachment* conexao = nullptr;
  try {
    conexao = Abrir(nome, usuario, comSenha, true);
  } catch (const FalhaFb& falha) {
    throw Explicar(falha, nome, usuario);
  }
  Chamar([&](ThrowStatusWrapper* s) { conexao->detach(s); });

  Banco banco;
  banco.DefinirNome(nome);
  banco.DefinirUsuario(usuario);
  if (comSenha) banco.DefinirSenha(senha);
  banco.Conectar();
  for (const std::string& comando : Comandos(script)) banco.Executar(comando);
  if (banco.TransacaoAberta()) banco.Confirmar();
}

}  // namespace caldoria::firebird
