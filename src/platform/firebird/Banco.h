#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace caldoria::firebird {

// A connection to a Firebird database with its one default transaction. SQL dialect 1, no character
// set: texts travel as the Windows-1252 bytes they are. Names (of the database, the user, the
// password) are UTF-8 whatever the process's locale. A local file name opens with the embedded
// engine; "host:path" goes to a server (NoServidor says which). Every failure is a caldoria::Erro
// whose message is the client library's own text; the common mistakes get a Portuguese line above
// it: a refused login, a file another program holds, a database that does not exist, a file that is
// no database (or is empty), a file that cannot be created or written (with the system's reason),
// another conversion writing the same products, a server that does not answer, an operation
// cancelled; and (Explicacao.cpp) a server not found, not listening or not a Firebird one, a
// connection lost, a database of another Firebird version, in read-only mode or without the table
// named, a user without the right. Two local names never reach the library, which cannot take
// them: links that lead to each other, and a path with a colon that it would read as a server's.
class Banco {
 public:
  // How long Conectar waits for a server to answer.
  static constexpr std::chrono::seconds kTempoLimiteConexao{15};
  // How long a statement waits for rows another transaction has changed and not committed yet (another
  // conversion deleting the same products) before it fails.
  static constexpr std::chrono::seconds kEsperaPorBloqueio{5};
  // The longest text a parameter of ExecutarComParametros or ExecutarExato takes; beyond it the
  // engine's own truncation error says so.
  static constexpr size_t kMaiorTexto = 32765;

  Banco();
  ~Banco();  // rolls back an open transaction and disconnects; never throws
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  // Fails with "Cannot perform operation -- DB is currently open" when connected and the name differs.
  void DefinirNome(const std::string& nome);
  const std::string& Nome() const;

  void DefinirUsuario(const std::string& usuario);  // "SYSDBA" unless set
  const std::string& Usuario() const;
  // The password is kept in memory only, never logged or shown, and wiped when this object goes or
  // another replaces it. Unless set, ISC_PASSWORD gives it: read once, at the first Conectar, and then
  // taken out of the environment (its old bytes overwritten where they may be). While any Banco holds
  // a password the process cannot dump core (prctl PR_SET_DUMPABLE); it may again once none does.
  void DefinirSenha(const std::string& senha);
  // Asked when the server refuses the login for want of a password; no answer gives up.
  void DefinirPedidoDeSenha(std::function<std::optional<std::string>()> pedido);

  // Bounds the wait of Conectar for a server (kTempoLimiteConexao unless set).
  void DefinirTempoLimiteConexao(std::chrono::seconds limite);
  // Bounds the wait for another transaction's rows in the transactions started from now on
  // (kEsperaPorBloqueio unless set; zero fails at once).
  void DefinirEsperaPorBloqueio(std::chrono::seconds espera);
  // Tables the transactions started from now on reserve for protected write (none unless set): from
  // its start until its end no other transaction may write them, and others may still read them. A
  // start while another transaction is writing one waits for it as a statement waits for its rows,
  // and fails as that does.
  void DefinirReservaDeEscrita(std::vector<std::string> tabelas);

  void Conectar();  // nothing when connected already
  // Creates the database the name names (dialect 1, character set NONE, pages of 8 KiB) and connects
  // to it, as Conectar does; a file that exists already is left as it is, and fails. For the tests'
  // and the benchmarks' scratch databases.
  void Criar();
  // Rolls back an open transaction first, then detaches. Whatever fails on the way (a lost server),
  // the transaction and the connection are dropped all the same: afterwards the object is
  // disconnected and another database may be chosen. The first failure is raised then.
  void Desconectar();
  bool Conectado() const;
  // Whether the open connection still answers (a round trip to a server): false once the server or
  // the engine has shut it down, or the network has lost it, and when not connected.
  bool Responde() noexcept;
  // Another connection to the same database, as the same user with the same password, for reading
  // beside this one from another thread: connected, with a read-only snapshot started now.
  std::unique_ptr<Banco> AbrirLeitura() const;

  // Asks the engine to cancel the call in progress on this connection, which then fails with
  // "A operação foi cancelada."; the transaction stays open, for the caller to roll back, and the
  // connection usable. Nothing when not connected or nothing is running. Meant for another thread
  // (one that waits for the signals of the command line, say) while the owning thread is inside a
  // call: it only reads the connection, under a lock that Conectar and Desconectar take to set and
  // clear it, so it never reaches one being detached. Not from inside a signal handler: the library
  // allocates memory and the lock is not async-signal-safe.
  void CancelarOperacao() noexcept;
  // CancelarOperacao was called since the transaction began: a failure now is the cancel's, whatever
  // the engine says of it, and nothing is to be tried again.
  bool Cancelada() const noexcept;

  // The default transaction. Starting one without a connection fails with
  // "Cannot perform operation -- DB is not open". A failed commit or rollback leaves it open.
  void IniciarTransacao();
  // A read-only snapshot as the default transaction, in place of IniciarTransacao.
  void IniciarLeitura();
  void Confirmar();
  void Desfazer();
  bool TransacaoAberta() const;

  // Executes the statement text byte for byte in the open transaction, starting one when none
  // is open and leaving it open.
  void Executar(std::string_view sql);

  // Executes a statement with '?' markers in the open transaction (starting one as Executar does),
  // each marker taking the text of its value: the engine converts it to the parameter's type as it
  // converts a literal of that text, and a text goes byte for byte. The statement is prepared once
  // and kept, for the next call with the same text, until the connection closes.
  void ExecutarComParametros(std::string_view sql, std::span<const std::string> valores);
  // Frees the statement ExecutarComParametros keeps for this text, if it keeps one: a caller that
  // will not send it again gives back what it holds (the client library keeps some 1.4 KB for each
  // of its parameters). Never throws.
  void LargarPreparado(std::string_view sql) noexcept;

  // Executes a statement with '?' markers as ExecutarComParametros does, each marker taking its value
  // exactly: NULL for nullopt; for an approximate number the double (or float) its text reads as,
  // correctly rounded; for a BLOB the bytes themselves; for any other type the text, which the engine
  // converts as a literal's text. The statement is kept for the next call with the same text.
  void ExecutarExato(std::string_view sql, std::span<const std::optional<std::string>> valores);

  // Runs a query in the open transaction (starting one as Executar does). The names of its columns go
  // to `nomes` first; then each row goes to `linha` as the SQL literals of its columns, separated by
  // ", ", each of which reads back as exactly the stored value: texts byte for byte, numbers with every
  // digit, dates and times to the ten-thousandth of a second, BLOBs whole.
  void ConsultarLiterais(std::string_view sql,
                         const std::function<void(const std::vector<std::string>&)>& nomes,
                         const std::function<void(std::string_view)>& linha);

  // Runs a query in the open transaction (starting one as Executar does) and gives every row,
  // each column as text: NULL as nullopt, numbers as the shortest text that reads back the same,
  // dates as "yyyy-mm-dd", timestamps as "yyyy-mm-dd hh:mm:ss".
  using Linha = std::vector<std::optional<std::string>>;
  std::vector<Linha> Consultar(std::string_view sql);

 private:
  void Ligar(bool criar);
  void Iniciar(bool somenteLeitura);

  struct Estado;
  std::unique_ptr<Estado> estado_;
};

}  // namespace caldoria::firebird
