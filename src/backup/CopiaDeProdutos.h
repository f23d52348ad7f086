#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/firebird/Banco.h"
#include "platform/text/Erro.h"

namespace caldoria {

// The products a run is about to replace, written to a Firebird script in the copies' folder,
// compressed (gzip; its head readable as it is, see FormatoDeCopia.h):
//
//   -- Conversor Caldoria: cópia dos produtos
//   -- banco: <the database's canonical name>
//   -- data: <yyyy-mm-dd hh:mm:ss>
//   -- produtos: <count>
//   -- soma: <CRC-32 of the rest of the text>
//   SET SQL DIALECT 1;
//   DELETE FROM PRODUTO;
//   INSERT INTO PRODUTO (<every column of the table>) VALUES (<literals>);   one per product
//   COMMIT;
//
// in the database's code page, each value a literal of its column's type that reads back exactly.
// isql can apply it as well as `restaurar` (zcat COPIA | isql-fb -i /dev/stdin DB). It holds exactly
// what the run deletes, and is kept only when the run commits: until then the file has no name, so a
// run that dies, however it dies, leaves nothing behind.
class CopiaDeProdutos {
 public:
  explicit CopiaDeProdutos(std::filesystem::path pasta);
  ~CopiaDeProdutos();  // the file goes unless Manter named it
  CopiaDeProdutos(const CopiaDeProdutos&) = delete;
  CopiaDeProdutos& operator=(const CopiaDeProdutos&) = delete;

  // Writes the products the open transaction sees. Fails with the reason (a caldoria::Erro) when the
  // copy cannot be written, leaving no file behind.
  void Gravar(firebird::Banco& banco);

  // The same copy, written beside the run: the file is made and the products' snapshot taken now,
  // and the rows are fetched and written on a connection and a thread of their own while the run
  // deletes and inserts. The open transaction must reserve PRODUTO for protected write: with no
  // other writer until it ends, a snapshot started after it sees what it sees. Fails here, leaving
  // no file, when the copy cannot be made; Concluir waits for the rows and fails with the reason
  // when they could not be written.
  void Iniciar(const firebird::Banco& banco);
  void Concluir();
  // The run is rolled back: the copy stops, and its file goes with this object.
  void Abandonar() noexcept;
  // Whether the products are all written.
  bool Escrita() const { return fd_ >= 0; }
  // The run committed: the copy is made sure on the disk and takes its name, ranked past every copy in
  // the folder, and the copies are pruned by the settings' bounds (DiretorioDeCopias). The run is done
  // whatever happens here: a copy that cannot be named leaves Arquivo empty, and Aviso says why.
  void Manter() noexcept;

  // The copy's file once Manter named it.
  const std::filesystem::path& Arquivo() const { return arquivo_; }
  // What went wrong in Manter, or the settings it pruned by; empty when nothing (Windows-1252).
  const std::string& Aviso() const { return aviso_; }
  int64_t Produtos() const { return produtos_; }

 private:
  class Saida;
  void Abrir(const std::string& nomeDoBanco);
  void Nomear();
  void EscreverProdutos(firebird::Banco& banco);
  Erro Falha(int erro) const;

  std::filesystem::path pasta_, arquivo_;
  std::string raiz_;        // the name the copy takes, up to its rank
  std::string temporario_;  // the hidden name it has meanwhile, where the folder takes no unnamed file
  std::string aviso_;
  int64_t produtos_ = 0;
  std::unique_ptr<Saida> saida_;  // from Abrir until the rows are written
  int fd_ = -1;                   // open from then until Manter, for the disk to catch up meanwhile
  // The copy made beside the run.
  std::unique_ptr<firebird::Banco> leitura_;
  std::thread escritor_;
  std::exception_ptr falha_;
  std::atomic<bool> parar_ = false;
};

// A copy read whole and checked against the database's table, before anything is deleted: a file that
// is no copy, a copy cut short or altered, and a copy with a column the table lacks (named) are refused
// here. Reads the table's columns in the open transaction, or in a snapshot of its own ended at once.
class CopiaConferida {
 public:
  CopiaConferida(firebird::Banco& banco, const std::filesystem::path& copia);
  ~CopiaConferida();
  CopiaConferida(const CopiaConferida&) = delete;
  CopiaConferida& operator=(const CopiaConferida&) = delete;

  int64_t Produtos() const;  // as its head says, and its body holds
  // Inserts the copy's rows in the open transaction, after the deletion, reading and checking it
  // again; `progresso` (if any) hears the count after each product. Gives their number.
  int64_t Inserir(firebird::Banco& banco, const std::function<void(int64_t)>& progresso);

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

// Puts a copy back in the open transaction: deletes the products and inserts the copy's rows, and gives
// their number. The whole copy is read and checked first, its checksum included: a file that is no
// copy, a copy cut short or altered, and a copy with a column the table lacks (named) are refused
// before anything is deleted. The caller commits, or rolls back on failure.
int64_t RestaurarCopia(firebird::Banco& banco, const std::filesystem::path& copia);

// Why a copy could not be written to or kept in `pasta`, for the operator: what happened to the
// folder and what to do, then the system's own text (`erro`, an errno) as the last line.
std::string MotivoDaCopia(const std::filesystem::path& pasta, int erro);

}  // namespace caldoria
