#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conversion/DestinoSql.h"
#include "platform/firebird/Banco.h"

namespace caldoria {

// The Ventora database as the destination of a run. Each statement costs a call into the engine, and
// on a server a round trip, which outweighs the insert itself: the values of several products travel
// together, in one EXECUTE BLOCK that inserts them in order. A failed block is undone as a whole by the
// engine, and its products are then sent one by one, so that the one refused is known and refused
// exactly as alone.
//
// How many products a block carries follows what a call costs where the database is: the first
// blocks carry kPrimeiroBloco, and the number doubles while the time per product falls, up to what one
// statement takes (its parameters, text and message); the best number found is kept, and the next
// tried again now and then.
class DestinoFirebird : public DestinoSql {
 public:
  static constexpr size_t kPrimeiroBloco = 8;
  static constexpr size_t kMaiorBloco = 256;

  explicit DestinoFirebird(firebird::Banco& banco);
  void IniciarTransacao() override;
  void Confirmar() override;
  void Desfazer() override;
  bool TransacaoAberta() const override { return banco_.TransacaoAberta(); }
  void Executar(std::string_view sql) override;
  bool AceitaParametros() const override { return true; }
  void ExecutarComParametros(std::string_view sql, std::span<const std::string> valores) override;
  void Descarregar() override;

  // Products per block, fixed from now on: 1 sends each alone. Unless set, the blocks grow as above.
  void DefinirLinhasPorBloco(size_t linhas);
  // The products a full block carries now.
  size_t LinhasPorBloco() const { return alvo_; }

 private:
  std::string_view Valor(size_t linha, size_t coluna) const;
  void Largar();
  bool CabeMaisUma() const;
  bool TextoDoBloco(size_t linhas);
  void Medir(double segundosPorProduto, bool noLimite);

  // What the blocks of one statement are made of: the text each value is declared as (grown to fit,
  // so that the block's text rarely changes), the values its products share once its first block is
  // known, and its last block's text with what that was made for.
  struct Forma {
    std::vector<size_t> larguras;
    std::optional<std::vector<std::optional<std::string>>> constantes;
    std::string bloco;
    size_t linhasDoBloco = 0;
    std::vector<size_t> largurasDoBloco;
    std::vector<std::optional<std::string>> constantesDoBloco;
  };

  firebird::Banco& banco_;
  // The products held back: their statement and its form, and the values of each column that the
  // products do not all share, one after the other, each ending where `fins` says.
  struct Coluna {
    std::string dados;
    std::vector<uint32_t> fins;
  };
  std::string sql_;
  Forma* forma_ = nullptr;
  std::unordered_map<std::string, Forma> formas_;
  std::vector<Coluna> colunas_;
  size_t linhas_ = 0;
  std::vector<std::string> variaveis_, sozinho_;
  // The block's growth: products per full block now, the best number so far and its time per product,
  // the most a block may carry, the blocks timed at the present number and the fastest of them, and
  // the timings of the best to wait for before the next number is tried again.
  size_t alvo_ = kPrimeiroBloco, melhor_ = 0, teto_ = kMaiorBloco;
  double melhorTempo_ = 0, menorTempo_ = 0;
  int medidos_ = 0, espera_ = 0, esperaDepoisDePerder_ = 0;
  bool crescendo_ = true;
  // The database the growth so far was learnt on.
  std::string nomeDoBanco_;
  // The block being sent was cut short by what the engine takes in one statement.
  bool noLimite_ = false;
};

}  // namespace caldoria
