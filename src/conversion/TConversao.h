#pragma once

#include "conversion/DestinoSql.h"
#include "platform/text/Texto.h"

namespace caldoria {

// The base of the converters that write records into the Ventora database: the database and the
// two statement holders every statement of a converter runs through. It sends nothing by itself.
class TConversao {
 public:
  explicit TConversao(DestinoSql& database)
      : Database(database), qryGravar(database), qryAuxiliar(database) {}
  virtual ~TConversao() = default;
  TConversao(const TConversao&) = delete;
  TConversao& operator=(const TConversao&) = delete;

  static std::string ZerosEsquerda(std::string texto, int tamanho) {
    return caldoria::ZerosEsquerda(std::move(texto), tamanho);
  }

 protected:
  DestinoSql& Database;
  Consulta qryGravar;    // the product inserts
  Consulta qryAuxiliar;  // the deletion of all products
};

}  // namespace caldoria
