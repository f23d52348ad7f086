#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/ColunasProduto.h"
#include "conversion/TConversao.h"

namespace caldoria {

// A date and time of day; the sentinel, 1 January 1900 at 00:00, marks a date that is not set.
struct DataHora {
  int ano = 1900, mes = 1, dia = 1, hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
  bool operator==(const DataHora&) const = default;
};
inline constexpr DataHora kDataNaoDefinida{};

// The product converter: one product record with a field and a setter per column of PRODUTO
// (ColunasProduto.h), the INSERT that writes it, and the deletion of every product.
class TConverteProduto : public TConversao {
 public:
  // Sets the process-wide short date format to "dd/mm/yyyy" and the record to its defaults.
  explicit TConverteProduto(DestinoSql& database);

  // One setter per field that has one: SetCODPROD(text), SetPRECO(number), Setgrade(integer), a
  // date's from a DataHora...
#define CALDORIA_SETTER(campo, nome, tipo, ...)           \
  void Set##campo(Argumento<product::Tipo::tipo> valor) { \
    Definir(product::Col::campo, valor);                  \
  }
#define CALDORIA_SEM_SETTER(...)
  template <product::Tipo T>
  using Argumento = std::conditional_t<
      T == product::Tipo::Numero, double,
      std::conditional_t<T == product::Tipo::Inteiro, int32_t,
                         std::conditional_t<T == product::Tipo::Data, const DataHora&, std::string_view>>>;
  CALDORIA_COLUNAS_PRODUTO(CALDORIA_SETTER, CALDORIA_SEM_SETTER)
#undef CALDORIA_SETTER
#undef CALDORIA_SEM_SETTER

  // Every field back to its default.
  void Limpar();
  // Inserts the record as one new product and resets it. On failure the record keeps its values.
  bool Gravar();
  // Deletes every product, in the run's transaction; the run commits it with the products.
  void ApagarProdutos();

  // The INSERT statement of the record as it stands.
  std::string MontarInsert() const;
  // The same statement with a '?' for each value, and the values as texts in their order (a
  // number as the statement writes it, a text unquoted). The text stays valid while this object lives.
  const std::string& MontarInsertComParametros(std::vector<std::string>& valores) const;

  // What a setter of column `c` stores for `texto`: the text after the column's steps, in `campo`.
  static void Ajustar(product::Col c, std::string_view texto, std::string& campo);
  // The statement refuses a text with a NUL: the engine's tools end a statement text there.
  static bool TextoGravavel(std::string_view texto) {
    return texto.find('\0') == std::string_view::npos;
  }

  // What a field holds, for the statement and the tests.
  const std::string& Texto(product::Col c) const {
    return textos_[c];
  }
  double Numero(product::Col c) const {
    return numeros_[c];
  }
  int32_t Inteiro(product::Col c) const {
    return static_cast<int32_t>(numeros_[c]);
  }
  const DataHora& Data(product::Col c) const {
    return datas_[c];
  }

 private:
  void Definir(product::Col c, std::string_view texto) {
    Ajustar(c, texto, textos_[c]);
  }
  void Definir(product::Col c, double numero) {
    numeros_[c] = numero;
  }
  void Definir(product::Col c, int32_t inteiro) {
    numeros_[c] = inteiro;
  }
  void Definir(product::Col c, const DataHora& data) {
    datas_[c] = data;
  }
  void AcrescentarValor(std::string& sql, product::Col c) const;
  void EscreverValor(std::string& destino, product::Col c) const;
  const std::string& TextoSemNulo(product::Col c) const;
  // The columns the statement writes now: an optional one only when set.
  using Escritas = std::bitset<product::kQuantidadeColunas>;
  Escritas EscritasAgora() const;
  // The statement's text depends only on the columns it writes: what does not change with the
  // values is made once for each such set, its list of columns and the whole text with parameters.
  struct Textos {
    std::string colunas, comParametros;
  };
  Textos& TextosPara(const Escritas& escritas) const;
  template <class Valor>
  std::string Montar(const Escritas& escritas, Valor&& valor) const;

  // Each field's value, in the array of its kind, at its column's position.
  std::array<std::string, product::kQuantidadeColunas> textos_;
  std::array<double, product::kQuantidadeColunas> numeros_{};
  std::array<DataHora, product::kQuantidadeColunas> datas_;
  mutable std::unordered_map<Escritas, Textos> porEscritas_;
  std::vector<std::string> valores_;
};

}  // namespace caldoria
