#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace caldoria {

// A table of text fields held in memory only: the staging copy of a worksheet. Records keep the
// order in which they were appended. Records are stored compactly: only the fields that hold a
// text take room, so a sheet of a million rows with mostly empty cells stays small.
class TabelaMemoria {
 public:
  // The name prefixes the table's own errors, as in "cdsTabelaTemp: Field '7' not found".
  explicit TabelaMemoria(std::string nome);

  // Structure. Fechar discards the records; the definitions stay until LimparDefinicoes.
  void Fechar();
  void LimparDefinicoes();
  void AdicionarCampo(const std::string& nome, size_t tamanho);
  void Criar();  // opens the table, empty, with the fields defined
  bool Aberta() const { return aberta_; }
  size_t QuantidadeCampos() const { return campos_.size(); }
  const std::string& NomeCampo(size_t indice) const { return campos_[indice].nome; }

  // Writing: Acrescentar starts a new empty record at the end, the setters fill it, Gravar posts it.
  // A text longer than its field is stored as its first characters.
  void Acrescentar();
  void DefinirTexto(const std::string& campo, std::string_view texto);
  void DefinirTexto(size_t indiceCampo, std::string_view texto);
  void Gravar();
  // Changes a field of a record already posted (0-based). Slow: the record is written anew.
  void AlterarTexto(size_t registro, size_t indiceCampo, std::string_view texto);

  // Reading through the cursor.
  int32_t QuantidadeRegistros() const { return static_cast<int32_t>(registros_.size()); }
  void Primeiro();
  void Proximo();
  bool Fim() const;
  size_t IndiceCampo(const std::string& nome) const;  // fails with "<table>: Field '%s' not found"
  std::string_view Texto(const std::string& campo) const;
  std::string_view Texto(size_t indiceCampo) const;

  // Bytes held by the records, for the benchmarks.
  size_t BytesOcupados() const;

 private:
  struct Campo {
    std::string nome;
    size_t tamanho;
  };
  struct Registro {
    uint32_t bloco;
    uint32_t inicio;
    uint32_t tamanho;
  };

  std::string_view Bytes(const Registro& r) const;
  // The last block with room for `bytes` more; a full one leaves the record being filled to a new one.
  std::string& BlocoComEspaco(size_t bytes);
  std::string_view Novo() const;  // the bytes of the record being filled
  void SubstituirNovo(std::string_view registro);
  Registro Postar();  // the record being filled, as it stands, made a posted one
  void ValidarCampo(size_t indiceCampo) const;

  std::string nome_;
  std::vector<Campo> campos_;
  std::unordered_map<std::string, size_t> indicePorNome_;
  bool aberta_ = false;

  // Records are encoded back to back in large blocks: for each non-empty field, in field order,
  // its index and its length as variable-length numbers, then its bytes. A block never grows past
  // its first capacity, so the records' bytes stay where they are. The record being filled is
  // encoded in place at the end of the last block, from inicioNovo_ on, and Gravar only posts it.
  std::vector<std::string> blocos_;
  std::vector<Registro> registros_;
  size_t cursor_ = 0;

  size_t inicioNovo_ = 0;  // where the unposted end of the last block starts
  int64_t ultimoCampoNovo_ = -1;
  bool emInclusao_ = false;
};

}  // namespace caldoria
