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

// Each name in the statement's list of columns, and each value in its list of values, is followed by
// a comma and a blank, by the column's kind, as the Ventora system's own statement has them: an
// optional column's value by a bare comma, and so is the optional text's name. The last column
// written closes its lists.
struct Separadores {
  bool brancoDepoisDoNome, brancoDepoisDoValor;
};
constexpr Separadores SeparadoresDe(Tipo tipo) {
  if (tipo == Tipo::TextoOpcional) return {false, false};
  if (tipo == Tipo::Data) return {true, false};
  return {true, true};
}
constexpr std::string_view kFimDaLista = ") ";

// A number's default, as the table writes it, read once.
const std::array<double, produto::kQuantidadeColunas>& NumerosPadrao() {
  static const auto numeros = [] {
    std::array<double, produto::kQuantidadeColunas> n{};
    for (int c = 0; c < produto::kQuantidadeColunas; ++c)
      if (kColunas[c].tipo == Tipo::Numero || kColunas[c].tipo == Tipo::Inteiro)
        n[c] = TextoParaDouble(kColunas[c].padrao, '.');
    return n;
  }();
  return numeros;
}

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
  const auto& numeros = NumerosPadrao();
  for (int c = 0; c < produto::kQuantidadeColunas; ++c) {
    switch (kColunas[c].tipo) {
      case Tipo::Numero:
      case Tipo::Inteiro:
        numeros_[c] = numeros[c];
        break;
      case Tipo::Data:
        datas_[c] = kDataNaoDefinida;
        break;
      case Tipo::Texto:
      case Tipo::TextoOpcional:
        // The default passes the setter's steps like any value: CODPROD becomes "000000".
        Definir(static_cast<Col>(c), kColunas[c].padrao);
        break;
    }
  }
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

template <class Valor>
std::string TConverteProduto::Montar(Valor&& valor) const {
  std::string sql;
  sql.reserve(4096);
  // Each list ends in its last column's separator, which gives way to the list's end.
  bool branco = false;
  const auto separar = [&](bool comBranco) { sql.append(", ", 1 + (branco = comBranco)); };
  const auto fechar = [&] {
    sql.resize(sql.size() - 1 - branco);
    sql += kFimDaLista;
  };
  sql += " Insert Into Produto ( ";
  for (int c = 0; c < produto::kQuantidadeColunas; ++c) {
    if (!Escrita(c)) continue;
    sql += kColunas[c].nome;
    separar(SeparadoresDe(kColunas[c].tipo).brancoDepoisDoNome);
  }
  fechar();

  sql += " Values ( ";
  for (int c = 0; c < produto::kQuantidadeColunas; ++c) {
    if (!Escrita(c)) continue;
    valor(sql, static_cast<Col>(c));
    separar(SeparadoresDe(kColunas[c].tipo).brancoDepoisDoValor);
  }
  fechar();
  return sql;
}

std::string TConverteProduto::MontarInsert() const {
  return Montar([&](std::string& sql, Col c) { AcrescentarValor(sql, c); });
}

const std::string& TConverteProduto::MontarInsertComParametros(std::vector<std::string>& valores) const {
  // The values' strings are kept from product to product, so their room is reused.
  Escritas escritas;
  size_t n = 0;
  for (int c = 0; c < produto::kQuantidadeColunas; ++c) {
    if (!Escrita(c)) continue;
    escritas.set(c);
    if (n == valores.size()) valores.emplace_back();
    valores[n].clear();
    EscreverValor(valores[n++], static_cast<Col>(c));
  }
  valores.resize(n);
  // The text depends only on which columns are written: it is made once for each such set.
  std::string& sql = comParametros_[escritas];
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
