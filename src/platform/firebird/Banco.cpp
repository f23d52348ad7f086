#include "platform/firebird/Banco.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <charconv>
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

// The library's own text for a failure: each line of its status vector, joined by line feeds.
std::string TextoDoStatus(IStatus* status) {
  std::string texto;
  const ISC_STATUS* vetor = status->getErrors();
  char linha[1024];
  while (fb_interpret(linha, sizeof linha, &vetor) > 0) {
    if (!texto.empty()) texto += '\n';
    texto += linha;
  }
  return texto;
}

bool TemCodigo(IStatus* status, ISC_STATUS codigo) {
  // The vector is a run of (argument kind, value) pairs; codes follow isc_arg_gds.
  const ISC_STATUS* v = status->getErrors();
  while (v[0] != isc_arg_end) {
    if (v[0] == isc_arg_gds && v[1] == codigo) return true;
    v += v[0] == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

// Every call into the library goes through here: one status wrapper, and its failure becomes an
// Erro with the library's text.
template <typename F>
auto Chamar(F&& chamada) {
  ThrowStatusWrapper status(Mestre()->getStatus());
  try {
    if constexpr (std::is_void_v<decltype(chamada(&status))>) {
      chamada(&status);
      status.dispose();
    } else {
      auto resultado = chamada(&status);
      status.dispose();
      return resultado;
    }
  } catch (const FbException& e) {
    std::string texto = TextoDoStatus(e.getStatus());
    status.dispose();
    throw Erro(texto);
  }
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
  try {
    Desconectar();
  } catch (...) {
    // A destructor cannot report; the server drops what the connection held.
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

namespace {

// Opens (or creates) a database: dialect 1, no character set, the user and the password if any.
IAttachment* Abrir(const std::string& nome, const std::string& usuario,
                   const std::optional<std::string>& senha, bool criar, std::string* falha, bool* semSenha) {
  ThrowStatusWrapper status(Mestre()->getStatus());
  IXpbBuilder* dpb = nullptr;
  IProvider* provedor = Mestre()->getDispatcher();
  IAttachment* conexao = nullptr;
  try {
    dpb = Mestre()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertInt(&status, isc_dpb_sql_dialect, kDialeto);
    dpb->insertString(&status, isc_dpb_user_name, usuario.c_str());
    if (senha) dpb->insertString(&status, isc_dpb_password, senha->c_str());
    if (criar) {
      dpb->insertInt(&status, isc_dpb_page_size, 8192);
      dpb->insertString(&status, isc_dpb_set_db_charset, "NONE");
      conexao = provedor->createDatabase(&status, nome.c_str(), dpb->getBufferLength(&status),
                                         dpb->getBuffer(&status));
    } else {
      conexao = provedor->attachDatabase(&status, nome.c_str(), dpb->getBufferLength(&status),
                                         dpb->getBuffer(&status));
    }
  } catch (const FbException& e) {
    *falha = TextoDoStatus(e.getStatus());
    const bool recusado = TemCodigo(e.getStatus(), isc_login);
    *semSenha = recusado && !senha;
    if (recusado)
      *falha = Formatar("O servidor recusou o usuário '%s' ou a senha.", {Utf8ParaWin1252(usuario)}) + "\n" +
               *falha;
    // Another process holding the file with its own embedded engine.
    if (falha->find("Database already opened with engine instance") != std::string::npos ||
        falha->find("incompatible with current") != std::string::npos)
      *falha =
          Formatar(
              "O banco de dados '%s' está em uso por outro programa. Feche esse programa e tente de novo.",
              {Utf8ParaWin1252(nome)}) +
          "\n" + *falha;
  }
  if (dpb) dpb->dispose();
  provedor->release();
  status.dispose();
  return conexao;
}

std::optional<std::string> SenhaDoAmbiente() {
  const char* senha = std::getenv("ISC_PASSWORD");
  if (senha == nullptr) return std::nullopt;
  return std::string(senha);
}

}  // namespace

void Banco::Conectar() {
  if (Conectado()) return;
  std::optional<std::string> senha = estado_->senha ? estado_->senha : SenhaDoAmbiente();
  std::string falha;
  bool semSenha = false;
  estado_->conexao = Abrir(estado_->nome, estado_->usuario, senha, false, &falha, &semSenha);
  if (!estado_->conexao && semSenha && estado_->pedidoDeSenha) {
    // The server wants a password and none was given: ask once.
    if ((senha = estado_->pedidoDeSenha()))
      estado_->conexao = Abrir(estado_->nome, estado_->usuario, senha, false, &falha, &semSenha);
  }
  if (!estado_->conexao) throw Erro(falha);
}

void Banco::Desconectar() {
  if (!Conectado()) return;
  if (TransacaoAberta()) Desfazer();
  Chamar([&](ThrowStatusWrapper* s) { estado_->conexao->detach(s); });
  estado_->conexao = nullptr;
}

void Banco::IniciarTransacao() {
  if (!Conectado()) throw Erro("Cannot perform operation -- DB is not open");
  if (TransacaoAberta()) throw Erro("Transaction is active");
  estado_->transacao =
      Chamar([&](ThrowStatusWrapper* s) { return estado_->conexao->startTransaction(s, 0, nullptr); });
}

void Banco::Confirmar() {
  if (!TransacaoAberta()) throw Erro("Transaction is not active");
  // A commit that fails keeps the transaction open, as the library leaves it.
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
  if (escala >= 0) return std::to_string(valor) + std::string(escala, '0');
  std::string digitos = std::to_string(valor < 0 ? -valor : valor);
  const size_t casas = -escala;
  if (digitos.size() <= casas) digitos.insert(0, casas - digitos.size() + 1, '0');
  return (valor < 0 ? "-" : "") + digitos.substr(0, digitos.size() - casas) + "." +
         digitos.substr(digitos.size() - casas);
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

// One column of a fetched row as text.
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
      return "?";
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
    IMessageMetadata* meta = comando->getOutputMetadata(s);
    IResultSet* cursor = nullptr;
    try {
      std::vector<unsigned char> buffer(meta->getMessageLength(s));
      cursor = comando->openCursor(s, estado_->transacao, nullptr, nullptr, meta, 0);
      const unsigned colunas = meta->getCount(s);
      while (cursor->fetchNext(s, buffer.data()) == IStatus::RESULT_OK) {
        Linha& linha = linhas.emplace_back();
        for (unsigned i = 0; i < colunas; ++i) linha.push_back(Valor(meta, s, i, buffer.data()));
      }
      cursor->close(s);
      cursor = nullptr;
      meta->release();
      comando->free(s);
    } catch (...) {
      if (cursor) cursor->release();
      meta->release();
      comando->release();
      throw;
    }
    return linhas;
  });
}

void CriarBanco(const std::string& nome, const std::string& usuario, const std::string& senha,
                std::string_view script) {
  std::string falha;
  bool semSenha = false;
  std::optional<std::string> comSenha;
  if (!senha.empty()) comSenha = senha;
  IAttachment* conexao = Abrir(nome, usuario, comSenha, true, &falha, &semSenha);
  if (!conexao) throw Erro(falha);
  Chamar([&](ThrowStatusWrapper* s) { conexao->detach(s); });

  Banco banco;
  banco.DefinirNome(nome);
  banco.DefinirUsuario(usuario);
  if (!senha.empty()) banco.DefinirSenha(senha);
  banco.Conectar();
  // DDL statements separated by ';' (none of ours holds one inside a text or a comment).
  std::string_view resto = script;
  while (!resto.empty()) {
    const size_t fim = std::min(resto.find(';'), resto.size());
    const std::string comando = Aparar(resto.substr(0, fim));
    resto.remove_prefix(std::min(fim + 1, resto.size()));
    std::string semComentario = comando;
    while (semComentario.rfind("/*", 0) == 0)
      semComentario = Aparar(semComentario.substr(semComentario.find("*/") + 2));
    if (!semComentario.empty()) banco.Executar(semComentario);
  }
  if (banco.TransacaoAberta()) banco.Confirmar();
}

}  // namespace caldoria::firebird
