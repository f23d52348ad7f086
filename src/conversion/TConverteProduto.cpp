#include "conversion/TConverteProduto.h"

#include <cstdio>

#include "platform/text/ConfiguracaoRegional.h"
#include "platform/text/Erro.h"
#include "platform/text/Numeros.h"
#include "platform/text/Texto.h"

namespace caldoria {
namespace {

using product::Col;
using product::kColunas;
using product::Tipo;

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
// The optional columns' positions: only they are asked whether they are written.
constexpr auto kOpcionais = [] {
  struct {
    std::array<uint8_t, product::kQuantidadeColunas> posicoes{};
    int quantas = 0;
  } opcionais;
  for (int c = 0; c < product::kQuantidadeColunas; ++c)
    if (product::Opcional(kColunas[c].tipo))
      opcionais.posicoes[opcionais.quantas++] = static_cast<uint8_t>(c);
  return opcionais;
}();

// A comma after a name or a value, and a blank if told.
void Separar(std::string& sql, bool branco) {
  sql.append(", ", 1 + branco);
}
// The list ends in its last separator, which gives way to the list's end.
void Fechar(std::string& sql, bool branco) {
  sql.resize(sql.size() - 1 - branco);
  sql += ") ";
}

// A number's default, as the table writes it, read once.
const std::array<double, product::kQuantidadeColunas>& NumerosPadrao() {
  static const auto numeros = [] {
    std::array<double, product::kQuantidadeColunas> n{};
    for (int c = 0; c < product::kQuantidadeColunas; ++c)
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
  const product::Coluna& coluna = kColunas[c];
  for (int i = 0; i < coluna.quantidadePassos; ++i) {
    const product::Passo passo = coluna.passos[i];
    switch (passo.op) {
      case product::Passo::Op::Aparar: {
        const std::string_view aparado = ApararVista(campo);
        const size_t inicio = aparado.data() - campo.data();
        campo.erase(inicio + aparado.size()).erase(0, inicio);
        break;
      }
      case product::Passo::Op::Primeiros:
        if (campo.size() > passo.n) campo.resize(passo.n);
        break;
      case product::Passo::Op::ZerosSeNaoVazio:
        if (campo.empty()) break;
        [[fallthrough]];
      case product::Passo::Op::Zeros:
        campo = ZerosEsquerda(std::move(campo), passo.n);
        break;
    }
  }
}

void TConverteProduto::Limpar() {
  const auto& numeros = NumerosPadrao();
  for (int c = 0; c < product::kQuantidadeColunas; ++c) {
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

TConverteProduto::Escritas TConverteProduto::EscritasAgora() const {
  Escritas escritas;
  escritas.set();
  for (int i = 0; i < kOpcionais.quantas; ++i) {
    const int c = kOpcionais.posicoes[i];
    escritas[c] = kColunas[c].tipo == Tipo::Data ? datas_[c] != kDataNaoDefinida : !textos_[c].empty();
  }
  return escritas;
}

TConverteProduto::Textos& TConverteProduto::TextosPara(const Escritas& escritas) const {
  Textos& textos = porEscritas_[escritas];
  if (textos.colunas.empty()) {
    std::string& sql = textos.colunas;
    sql += " Insert Into Produto ( ";
    bool branco = false;
    for (int c = 0; c < product::kQuantidadeColunas; ++c) {
      if (!escritas[c]) continue;
      sql += kColunas[c].nome;
      branco = SeparadoresDe(kColunas[c].tipo).brancoDepoisDoNome;
      Separar(sql, branco);
    }
    Fechar(sql, branco);
    sql += " Values ( ";
  }
  return textos;
}

template <class Valor>
std::string TConverteProduto::Montar(const Escritas& escritas, Valor&& valor) const {
  std::string sql;
  sql.reserve(4096);
  sql = TextosPara(escritas).colunas;  // into the room reserved
  bool branco = false;
  for (int c = 0; c < product::kQuantidadeColunas; ++c) {
    if (!escritas[c]) continue;
    valor(sql, static_cast<Col>(c));
    branco = SeparadoresDe(kColunas[c].tipo).brancoDepoisDoValor;
    Separar(sql, branco);
  }
  Fechar(sql, branco);
  return sql;
}

std::string TConverteProduto::MontarInsert() const {
  return Montar(EscritasAgora(), [&](std::string& sql, Col c) { AcrescentarValor(sql, c); });
}

const std::string& TConverteProduto::MontarInsertComParametros(std::vector<std::string>& valores) const {
  // The values' strings are kept from product to product, so their room is reused.
  const Escritas escritas = EscritasAgora();
  size_t n = 0;
  for (int c = 0; c < product::kQuantidadeColunas; ++c) {
    if (!escritas[c]) continue;
    if (n == valores.size()) valores.emplace_back();
    valores[n].clear();
    EscreverValor(valores[n++], static_cast<Col>(c));
  }
  valores.resize(n);
  std::string& sql = TextosPara(escritas).comParametros;
  if (sql.empty()) sql = Montar(escritas, [](std::string& texto, Col) { texto += '?'; });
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
