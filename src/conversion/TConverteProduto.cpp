#include "conversion/TConverteProduto.h"

#include <cstdio>

#include "platform/text/ConfiguracaoRegional.h"
#include "platform/text/Erro.h"
#include "platform/text/Numeros.h"
#include "platform/text/Texto.h"

namespace caldoria {
namespace {

using produto::Col;
using produto::kColunas;
using produto::Tipo;

// Positions 58 to 60 are written only when set; they split the statement in two runs of columns.
constexpr int kPrimeiraOpcional = Col::DT_CADASTRO;
constexpr int kUltimaOpcional = Col::Data_Ult_Reajuste;

std::string TextoData(const DataHora& d) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", d.dia, d.mes, d.ano);
  return buffer;
}

}  // namespace

TConverteProduto::TConverteProduto(DestinoSql& database) : TConversao(database) {
  Regional().formatoDataCurta = "dd/mm/yyyy";
  Limpar();
}

void TConverteProduto::Ajustar(Col c, std::string_view texto, std::string& campo) {
  campo.assign(texto);
  const produto::Coluna& coluna = kColunas[c];
  for (int i = 0; i < coluna.quantidadePassos; ++i) {
    const produto::Passo passo = coluna.passos[i];
    switch (passo.op) {
      case produto::Passo::Op::Aparar: {
        const std::string_view aparado = ApararVista(campo);
        const size_t inicio = aparado.data() - campo.data();
        campo.erase(inicio + aparado.size()).erase(0, inicio);
        break;
      }
      case produto::Passo::Op::Primeiros:
        if (campo.size() > passo.n) campo.resize(passo.n);
        break;
      case produto::Passo::Op::ZerosSeNaoVazio:
        if (campo.empty()) break;
        [[fallthrough]];
      case produto::Passo::Op::Zeros:
        campo = ZerosEsquerda(std::move(campo), passo.n);
        break;
    }
  }
}

void TConverteProduto::Limpar() {
  for (int c = 0; c < produto::kQuantidadeColunas; ++c) {
    const produto::Coluna& coluna = kColunas[c];
    const auto col = static_cast<Col>(c);
    if (coluna.temSetter) {
      // The default passes the setter's steps like any value: CODPROD becomes "000000".
      if (coluna.tipo == Tipo::Numero || coluna.tipo == Tipo::Inteiro)
        numeros_[c] = 0;
      else
        Definir(col, coluna.padrao);
    } else if (col == Col::Fracionado) {
      textos_[c].clear();
    }
    // Pr_Ult_Ent1 and MultDivide have no setter and keep 0 and the empty text for good.
  }
  datas_.fill(kDataNaoDefinida);
}

const std::string& TConverteProduto::TextoSemNulo(Col c) const {
  if (!TextoGravavel(textos_[c]))
    throw Erro(
        Formatar("O texto da coluna %s tem o caractere nulo (código 0), que o banco de dados não grava.",
                 {kColunas[c].campo}));
  return textos_[c];
}

void TConverteProduto::EscreverValor(std::string& destino, Col c) const {
  switch (kColunas[c].tipo) {
    case Tipo::Texto:
    case Tipo::TextoOpcional:
      destino += TextoSemNulo(c);
      break;
    case Tipo::Numero:
      destino += TextoNumero(numeros_[c], '.');
      break;
    case Tipo::Inteiro:
      destino += std::to_string(Inteiro(c));
      break;
    case Tipo::Data:
      destino += TextoData(Data(c));
      break;
  }
}

void TConverteProduto::AcrescentarValor(std::string& sql, Col c) const {
  switch (kColunas[c].tipo) {
    case Tipo::Texto:
    case Tipo::TextoOpcional:
      return AcrescentarLiteral(sql, TextoSemNulo(c));
    case Tipo::Data:
      return AcrescentarLiteral(sql, TextoData(Data(c)));
    default:
      return EscreverValor(sql, c);
  }
}

bool TConverteProduto::Presente(int c) const {
  return kColunas[c].tipo == Tipo::Data ? Data(static_cast<Col>(c)) != kDataNaoDefinida : !textos_[c].empty();
}

template <class Valor>
std::string TConverteProduto::Montar(Valor&& valor) const {
  std::string sql;
  sql.reserve(4096);
  sql += " Insert Into Produto ( ";
  for (int c = 0; c < kPrimeiraOpcional; ++c) (sql += kColunas[c].nome) += ", ";
  for (int c = kPrimeiraOpcional; c <= kUltimaOpcional; ++c)
    if (Presente(c)) (sql += kColunas[c].nome) += c == Col::DT_CADASTRO ? "     ," : ", ";
  for (int c = kUltimaOpcional + 1; c < produto::kQuantidadeColunas; ++c) {
    sql += ' ';
    sql += kColunas[c].nome;
    sql += c + 1 < produto::kQuantidadeColunas ? ", " : ") ";
  }

  sql += " Values ( ";
  for (int c = 0; c < kPrimeiraOpcional; ++c) valor(sql, static_cast<Col>(c)), sql += ", ";
  for (int c = kPrimeiraOpcional; c <= kUltimaOpcional; ++c)
    if (Presente(c)) valor(sql, static_cast<Col>(c)), sql += ',';
  for (int c = kUltimaOpcional + 1; c < produto::kQuantidadeColunas; ++c) {
    valor(sql, static_cast<Col>(c));
    sql += c + 1 < produto::kQuantidadeColunas ? ", " : ") ";
  }
  return sql;
}

std::string TConverteProduto::MontarInsert() const {
  return Montar([&](std::string& sql, Col c) { AcrescentarValor(sql, c); });
}

const std::string& TConverteProduto::MontarInsertComParametros(std::vector<std::string>& valores) const {
  unsigned presentes = 0;
  for (int c = kPrimeiraOpcional; c <= kUltimaOpcional; ++c)
    if (Presente(c)) presentes |= 1u << (c - kPrimeiraOpcional);
  // The values' strings are kept from product to product, so their room is reused.
  size_t n = 0;
  for (int c = 0; c < produto::kQuantidadeColunas; ++c) {
    if (c >= kPrimeiraOpcional && c <= kUltimaOpcional && !Presente(c)) continue;
    if (n == valores.size()) valores.emplace_back();
    valores[n].clear();
    EscreverValor(valores[n++], static_cast<Col>(c));
  }
  valores.resize(n);
  // The text depends only on which optional columns are present: it is made once for each.
  std::string& sql = comParametros_[presentes];
  if (sql.empty()) sql = Montar([](std::string& texto, Col) { texto += '?'; });
  return sql;
}

bool TConverteProduto::Gravar() {
  if (Database.AceitaParametros()) {
    // One statement, prepared once: only the values travel for each product.
    const std::string& sql = MontarInsertComParametros(valores_);
    Database.ExecutarComParametros(sql, valores_);
  } else {
    qryGravar.DefinirSQL(MontarInsert());
    qryGravar.Executar();
  }
  Limpar();
  return true;
}

void TConverteProduto::ApagarProdutos() {
  qryAuxiliar.DefinirSQL("Delete from PRODUTO");
  qryAuxiliar.Executar();
}

}  // namespace caldoria
