#pragma once

// The columns of PRODUTO that a product record feeds, in the order of the INSERT statement.
// Everything about a column follows from its one line here: the record's field, its setter, its
// default, whether it is written, and its place and spelling in the statement. A new column is one
// more line, anywhere in the list (see docs/adding-a-product-column.md).
//
//   S(field, column as the statement spells it, kind, default, setter steps...)  a field with a setter
//   F(field, column as the statement spells it, kind, default)                   a field without one
//
// Kinds: Texto, Numero, Inteiro are always written. TextoOpcional (a text) and Data (a DataHora) are
// optional: written only when set, so that a database whose PRODUTO lacks them still takes every
// product that leaves them unset. Numbers take their default as written with '.'.
// The spelling is the Ventora system's own statement's, blanks included: the blanks after the
// registration date and before each name after the dates are kept so that the text stays the same.
// Setter steps, applied left to right: Aparar (blanks and control characters off both ends),
// Primeiros(n) (the first n characters), Zeros(n) (zeros in front up to n characters),
// ZerosSeNaoVazio(n) (the same, unless the text is empty). No step: stored as passed.
// clang-format off
#define CALDORIA_COLUNAS_PRODUTO(S, F) \
  S(CODPROD,                 "Produto.CODPROD",                 Texto,   "",   Aparar, Primeiros(6), Zeros(6)) \
  S(TIPOPROD,                "Produto.TIPOPROD",                Texto,   "R") \
  S(ATIVO,                   "Produto.ATIVO",                   Texto,   "S",  Primeiros(1)) \
  S(PRODBLOQUEADO,           "Produto.PRODBLOQUEADO",           Texto,   "N") \
  S(CONTROLESERIE,           "Produto.CONTROLESERIE",           Texto,   "") \
  S(REFERENCIA,              "Produto.REFERENCIA",              Texto,   "") \
  S(REFFABRICANTE,           "Produto.REFFABRICANTE",           Texto,   "",   Aparar, Primeiros(20)) \
  S(DESCRICAO,               "Produto.DESCRICAO",               Texto,   "",   Primeiros(50), Aparar) \
  S(DESCRICAO2,              "Produto.DESCRICAO2",              Texto,   "",   Primeiros(50)) \
  S(DESCRICAO3,              "Produto.DESCRICAO3",              Texto,   "",   Primeiros(50)) \
  S(FORNEC_ULT_ENT1,         "Produto.FORNEC_ULT_ENT1",         Texto,   "") \
  S(CODGRUPO,                "Produto.CODGRUPO",                Texto,   "",   Aparar, Primeiros(3), ZerosSeNaoVazio(3)) \
  S(CODSUBGRUPO,             "Produto.CODSUBGRUPO",             Texto,   "",   ZerosSeNaoVazio(3)) \
  S(PRINCIPALFORNEC,         "Produto.PRINCIPALFORNEC",         Texto,   "",   Aparar, ZerosSeNaoVazio(6)) \
  S(EMBALAGEM,               "Produto.EMBALAGEM",               Texto,   "",   Aparar, Primeiros(15)) \
  S(CODFABRIC,               "Produto.CODFABRIC",               Texto,   "",   Aparar, ZerosSeNaoVazio(3)) \
  S(OBSERVACAO,              "Produto.OBSERVACAO",              Texto,   "") \
  S(CODLOCAL,                "Produto.CODLOCAL",                Texto,   "",   Primeiros(8)) \
  S(CODCLASFIS,              "Produto.CODCLASFIS",              Texto,   "",   Aparar, ZerosSeNaoVazio(3)) \
  S(ALIQICMSREG00,           "Produto.ALIQICMSREG00",           Numero,  "0") \
  S(BASEICMSREG00,           "Produto.BASEICMSREG00",           Numero,  "0") \
  S(BASEICMSREG02,           "Produto.BASEICMSREG02",           Numero,  "0") \
  S(CODTRIBUT00,             "Produto.CODTRIBUT00",             Texto,   "",   Aparar, ZerosSeNaoVazio(3)) \
  S(CODTRIBUT01,             "Produto.CODTRIBUT01",             Texto,   "",   Aparar, ZerosSeNaoVazio(3)) \
  S(ALIQICMSPDV,             "Produto.ALIQICMSPDV",             Numero,  "0") \
  S(SUBSTRIB,                "Produto.SUBSTRIB",                Texto,   "") \
  S(AliqIpi,                 "Produto.AliqIpi",                 Numero,  "0") \
  S(AliqISS,                 "Produto.AliqISS",                 Numero,  "0") \
  S(PESO,                    "Produto.PESO",                    Numero,  "0") \
  S(UNIDADEENT,              "Produto.UNIDADEENT",              Texto,   "UN", Primeiros(6)) \
  S(UNIDADESAIDA,            "Produto.UNIDADESAIDA",            Texto,   "UN", Primeiros(6)) \
  S(CodFamilia,              "Produto.CodFamilia",              Texto,   "",   Primeiros(2)) \
  S(CodTipoProduto,          "Produto.CodTipoProduto",          Texto,   "",   Primeiros(2)) \
  S(CodVolume,               "Produto.CodVolume",               Texto,   "",   Primeiros(3)) \
  S(TipoEntrega,             "Produto.TipoEntrega",             Texto,   "",   Primeiros(1)) \
  S(CodGeneroItem,           "Produto.CodGeneroItem",           Texto,   "") \
  S(PRECO,                   "Produto.PRECO",                   Numero,  "0") \
  S(DESCRICAOPRECO,          "Produto.DESCRICAOPRECO",          Texto,   "",   Primeiros(10)) \
  S(PRECO2,                  "Produto.PRECO2",                  Numero,  "0") \
  S(DESCRICAOPRECO2,         "Produto.DESCRICAOPRECO2",         Texto,   "",   Primeiros(10)) \
  S(PRECO3,                  "Produto.PRECO3",                  Numero,  "0") \
  S(DESCRICAOPRECO3,         "Produto.DESCRICAOPRECO3",         Texto,   "",   Primeiros(10)) \
  S(PRECO4,                  "Produto.PRECO4",                  Numero,  "0") \
  S(DESCRICAOPRECO4,         "Produto.DESCRICAOPRECO4",         Texto,   "",   Primeiros(10)) \
  F(Pr_Ult_Ent1,             "Produto.Pr_Ult_Ent1",             Numero,  "0") \
  S(Lucro,                   "Produto.Lucro",                   Numero,  "0") \
  S(Lucro2,                  "Produto.Lucro2",                  Numero,  "0") \
  S(Lucro3,                  "Produto.Lucro3",                  Numero,  "0") \
  S(Lucro4,                  "Produto.Lucro4",                  Numero,  "0") \
  S(EstMinimo,               "Produto.EstMinimo",               Numero,  "0") \
  S(EstMaximo,               "Produto.EstMaximo",               Numero,  "0") \
  S(Comissao,                "Produto.Comissao",                Numero,  "0") \
  S(Perc_Iva,                "Produto.Perc_Iva",                Numero,  "0") \
  S(FatorConversao,          "Produto.FatorConversao",          Numero,  "0") \
  F(MultDivide,              "Produto.MultDivide",              Texto,   "") \
  S(ValorIpi,                "Produto.ValorIpi",                Numero,  "0") \
  S(PrecoPromo,              "Produto.PrecoPromo",              Numero,  "0") \
  S(DT_CADASTRO,             "Produto.DT_CADASTRO     ",        TextoOpcional, "") \
  F(Data_Ult_Ent1,           "Produto.Data_Ult_Ent1",           Data,    "") \
  F(Data_Ult_Reajuste,       "Produto.Data_Ult_Reajuste",       Data,    "") \
  F(Fracionado,              " Produto.Fracionado",             Texto,   "") \
  S(CAMPOLIVRE1,             " Produto.CAMPOLIVRE1",            Texto,   "",   Aparar, Primeiros(20)) \
  S(CAMPOLIVRE2,             " Produto.CAMPOLIVRE2",            Texto,   "",   Aparar, Primeiros(20)) \
  S(CAMPOLIVRE3,             " Produto.CAMPOLIVRE3",            Texto,   "",   Aparar, Primeiros(50)) \
  S(CAMPOLIVRE4,             " Produto.CAMPOLIVRE4",            Texto,   "",   Aparar, Primeiros(50)) \
  S(mensagem00,              " produto.mensagem00",             Texto,   "") \
  S(aliqicmsreg01,           " produto.aliqicmsreg01",          Numero,  "0") \
  S(BaseIcmsReg01,           " produto.BaseIcmsReg01",          Numero,  "0") \
  S(mensagem01,              " produto.mensagem01",             Texto,   "") \
  S(aliqicmsreg02,           " produto.aliqicmsreg02",          Numero,  "0") \
  S(CODTRIBUT02,             " Produto.CODTRIBUT02",            Texto,   "",   Aparar, ZerosSeNaoVazio(3)) \
  S(mensagem02,              " produto.mensagem02",             Texto,   "") \
  S(aliqicmsreg03,           " produto.aliqicmsreg03",          Numero,  "0") \
  S(BaseIcmsReg03,           " produto.BaseIcmsReg03",          Numero,  "0") \
  S(CODTRIBUT03,             " Produto.CODTRIBUT03",            Texto,   "",   Aparar, ZerosSeNaoVazio(3)) \
  S(mensagem03,              " produto.mensagem03",             Texto,   "") \
  S(AliqIcmsDiversos,        " produto.AliqIcmsDiversos",       Numero,  "0") \
  S(BaseIcmsdiversos,        " produto.BaseIcmsdiversos",       Numero,  "0") \
  S(CodTributDiversos,       " Produto.CodTributDiversos",      Texto,   "",   Aparar, ZerosSeNaoVazio(3)) \
  S(MensagemDiversos,        " produto.MensagemDiversos",       Texto,   "") \
  S(lucrosubstrib,           " produto.lucrosubstrib",          Numero,  "0") \
  S(substribsaida,           " produto.substribsaida",          Texto,   "") \
  S(percbasesubstribsaida,   " produto.percbasesubstribsaida",  Numero,  "0") \
  S(PercIcmsSubsTribSaida,   " produto.PercIcmsSubsTribSaida",  Numero,  "0") \
  S(substribsaidaR1,         " produto.substribsaidaR1",        Texto,   "") \
  S(percbasesubstribsaidaR1, " produto.percbasesubstribsaidaR1", Numero,  "0") \
  S(PercIcmsSubsTribSaidaR1, " produto.PercIcmsSubsTribSaidaR1", Numero,  "0") \
  S(substribsaidaR2,         " produto.substribsaidaR2",        Texto,   "") \
  S(percbasesubstribsaidaR2, " produto.percbasesubstribsaidaR2", Numero,  "0") \
  S(PercIcmsSubsTribSaidaR2, " produto.PercIcmsSubsTribSaidaR2", Numero,  "0") \
  S(substribsaidaR3,         " produto.substribsaidaR3",        Texto,   "") \
  S(percbasesubstribsaidaR3, " produto.percbasesubstribsaidaR3", Numero,  "0") \
  S(PercIcmsSubsTribSaidaR3, " produto.PercIcmsSubsTribSaidaR3", Numero,  "0") \
  S(substribsaidaR4,         " produto.substribsaidaR4",        Texto,   "") \
  S(percbasesubstribsaidaR4, " produto.percbasesubstribsaidaR4", Numero,  "0") \
  S(ControleLote,            " Produto.ControleLote",           Texto,   "") \
  S(PercIcmsSubsTribSaidaR4, " produto.PercIcmsSubsTribSaidaR4", Numero,  "0") \
  S(grade,                   " produto.grade",                  Inteiro, "0") \
  /* the list's end */
// clang-format on

#include <array>
#include <cstdint>
#include <string_view>

namespace caldoria::product {

enum class Tipo : uint8_t { Texto, TextoOpcional, Numero, Inteiro, Data };

// Written only when set.
constexpr bool Opcional(Tipo tipo) {
  return tipo == Tipo::TextoOpcional || tipo == Tipo::Data;
}

struct Passo {
  enum class Op : uint8_t { Aparar, Primeiros, Zeros, ZerosSeNaoVazio } op;
  uint8_t n = 0;
};
inline constexpr Passo Aparar{Passo::Op::Aparar};
constexpr Passo Primeiros(uint8_t n) {
  return {Passo::Op::Primeiros, n};
}
constexpr Passo Zeros(uint8_t n) {
  return {Passo::Op::Zeros, n};
}
constexpr Passo ZerosSeNaoVazio(uint8_t n) {
  return {Passo::Op::ZerosSeNaoVazio, n};
}

struct Coluna {
  std::string_view campo;  // the record's field, named after the column
  std::string_view nome;   // as the statement spells it
  Tipo tipo;
  std::string_view padrao;  // the default, before the setter's steps
  std::array<Passo, 3> passos;
  uint8_t quantidadePassos;
};

// The columns' positions in the table above, 0-based: Col::CODPROD is 0.
enum Col : uint8_t {
#define CALDORIA_ENUM(campo, ...) campo,
  CALDORIA_COLUNAS_PRODUTO(CALDORIA_ENUM, CALDORIA_ENUM)
#undef CALDORIA_ENUM
      kQuantidadeColunas
};

namespace detail {
template <typename... P>
constexpr Coluna Montar(std::string_view campo, std::string_view nome, Tipo tipo, std::string_view padrao,
                        P... passos) {
  return {campo, nome, tipo, padrao, {passos...}, static_cast<uint8_t>(sizeof...(P))};
}
}  // namespace detail

inline constexpr std::array<Coluna, kQuantidadeColunas> kColunas = {{
#define CALDORIA_COLUNA(campo, nome, tipo, padrao, ...) \
  detail::Montar(#campo, nome, Tipo::tipo, padrao __VA_OPT__(, ) __VA_ARGS__),
    CALDORIA_COLUNAS_PRODUTO(CALDORIA_COLUNA, CALDORIA_COLUNA)
#undef CALDORIA_COLUNA
}};

}  // namespace caldoria::product
