#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caldoria::firebird {

// A connection to a Firebird database with its one default transaction. SQL dialect 1, no character
// set: texts travel as the Windows-1252 bytes they are. A local file name opens with the embedded
// engine; "host:path" goes to a server. Every failure is a caldoria::Erro whose message is the client
// library's own text; a refused login and a file another program holds get a Portuguese line above it.
class Banco {
 public:
  Banco();
  ~Banco();  // rolls back an open transaction and disconnects
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  // Fails with "Cannot perform operation -- DB is currently open" when connected and the name differs.
  void DefinirNome(const std::string& nome);
  const std::string& Nome() const;

  void DefinirUsuario(const std::string& usuario);  // "SYSDBA" unless set
  const std::string& Usuario() const;
  // The password is kept in memory only, never logged or shown. Unless set, ISC_PASSWORD gives it.
  void DefinirSenha(const std::string& senha);
  // Asked when the server refuses the login for want of a password; no answer gives up.
  void DefinirPedidoDeSenha(std::function<std::optional<std::string>()> pedido);

  void Conectar();  // nothing when connected already
  // Rolls back an open transaction first. A connection the library cannot detach (a lost server)
  // is dropped all the same, and the failure raised.
  void Desconectar();
  bool Conectado() const;

  // The default transaction. Starting one without a connection fails with
  // "Cannot perform operation -- DB is not open". A failed commit or rollback leaves it open.
  void IniciarTransacao();
  void Confirmar();
  void Desfazer();
  bool TransacaoAberta() const;

  // Executes the statement text byte for byte in the open transaction, starting one when none
  // is open and leaving it open.
  void Executar(std::string_view sql);

  // Runs a query in the open transaction (starting one as Executar does) and gives every row,
  // each column as text: NULL as nullopt, numbers as the shortest text that reads back the same,
  // dates as "yyyy-mm-dd", timestamps as "yyyy-mm-dd hh:mm:ss".
  using Linha = std::vector<std::optional<std::string>>;
  std::vector<Linha> Consultar(std::string_view sql);

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

// Creates a database file (dialect 1, character set NONE, pages of 8 KiB) and runs a script of DDL
// statements in it, separated by the ';' outside texts and comments, committing at the end. For the
// demo, the tests and the benchmarks.
void CriarBanco(const std::string& nome, const std::string& usuario, const std::string& senha,
                std::string_view script);

}  // namespace caldoria::firebird
