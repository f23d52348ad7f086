// Products sent as parameters of one prepared INSERT must reach the table exactly as the statement
// texts with literals put them there: every column of every row, bit for bit. The literal texts are
// kept here, and only here, as the reference.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "conversion/ConverterProdutos.h"
#include "conversion/DestinoFirebird.h"
#include "conversion/TConverteProduto.h"
#include "platform/memtable/TabelaMemoria.h"
#include "platform/text/Erro.h"
#include "platform/text/Numeros.h"
#include "support/ApresentacaoGravada.h"
#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"
#include "support/ServidorDeTeste.h"

namespace caldoria {
namespace {

using test::BancoDeTeste;

// The reference: each statement's whole text, literals and all, compiled by the engine.
class DestinoLiteral : public DestinoFirebird {
 public:
  using DestinoFirebird::DestinoFirebird;
  bool AceitaParametros() const override { return false; }
};

// Products one by one, and as many to a block as the first blocks carry.
constexpr size_t kLinhasPorBloco[] = {1, DestinoFirebird::kPrimeiroBloco};

// The product a refusal belongs to: the one just sent, or one held back before it.
size_t Recusado(const Erro& e, size_t enviado) {
  const auto* adiada = dynamic_cast<const FalhaAdiada*>(&e);
  return adiada ? enviado - adiada->Seguintes() : enviado;
}

// Every numeric column a product record has a setter for.
using SetterNumero = std::function<void(TConverteProduto&, double)>;

template <product::Tipo T, class F>
void SeNumero(std::vector<SetterNumero>& setters, F setter) {
  if constexpr (T == product::Tipo::Numero) setters.push_back(setter);
}

std::vector<SetterNumero> SettersNumericos() {
  std::vector<SetterNumero> setters;
#define CALDORIA_NUMERO(campo, nome, tipo, ...) \
  SeNumero<product::Tipo::tipo>(setters, [](TConverteProduto& p, auto valor) { p.Set##campo(valor); });
#define CALDORIA_NADA(...)
  CALDORIA_COLUNAS_PRODUTO(CALDORIA_NUMERO, CALDORIA_NADA)
#undef CALDORIA_NUMERO
#undef CALDORIA_NADA
  return setters;
}

// Prices in every form a cell and the price rules let through, as the doubles they become: whole
// and with two decimals, long fractions, 15 and 17 significant digits, exponents, negative, tiny
// and huge, and any bit pattern. The engine refuses a literal beyond the normal doubles (one that
// rounds past the largest, or below the smallest normal one): those are tried apart, below.
class GeradorDePrecos {
 public:
  explicit GeradorDePrecos(uint32_t semente) : aleatorio_(semente) {}

  double operator()() {
    for (;;) {
      const double valor = Sortear();
      if (valor == 0 || (std::fabs(valor) >= 1e-290 && std::fabs(valor) < 1e308)) return valor;
    }
  }

 private:
  double Sortear() {
    switch (Ate(10)) {
      case 0:
        return static_cast<double>(Ate(100000));
      case 1:
        return static_cast<double>(Ate(10000000)) / 100;
      case 2:
        return Decimal(Ate(15) + 1, static_cast<int64_t>(Ate(30)) - 15);
      case 3:
        return Decimal(15, static_cast<int64_t>(Ate(40)) - 20);
      case 4:
        return Decimal(17, static_cast<int64_t>(Ate(40)) - 20);
      case 5:
        return Decimal(Ate(20) + 1, static_cast<int64_t>(Ate(640)) - 340);
      case 6:
        return -Sortear();
      case 7: {  // any bit pattern
        const uint64_t bits = aleatorio_();
        double valor;
        std::memcpy(&valor, &bits, sizeof valor);
        return valor;
      }
      case 8:
        return std::vector<double>{0.1,
                                   0.7,
                                   1.005,
                                   2.675,
                                   1e-4,
                                   9.99999999999999e14,
                                   1e15,
                                   1e-5,
                                   -0.0,
                                   1.0000000000000002,
                                   0.1 + 0.2,
                                   123456789012345.6,
                                   1.79769313486231e307}[Ate(13)];
      default:
        return std::ldexp(static_cast<double>(Ate(1u << 30)), static_cast<int>(Ate(120)) - 60);
    }
  }

  uint64_t Ate(uint64_t n) { return aleatorio_() % n; }

  // A decimal of `digitos` random digits times ten to `expoente`, read as the C library reads it.
  double Decimal(uint64_t digitos, int64_t expoente) {
    std::string texto;
    for (uint64_t i = 0; i < digitos; ++i) texto += static_cast<char>('0' + Ate(10));
    texto += "e" + std::to_string(expoente);
    return std::strtod(texto.c_str(), nullptr);
  }

  std::mt19937_64 aleatorio_;
};

// Texts with every byte but NUL, quotes and blanks at either end included.
std::string TextoQualquer(std::mt19937_64& aleatorio, size_t maximo) {
  std::string texto(aleatorio() % (maximo + 1), ' ');
  for (char& c : texto) c = static_cast<char>(1 + aleatorio() % 255);
  if (aleatorio() % 4 == 0) texto += "  ";
  if (aleatorio() % 4 == 0) texto = "'" + texto + "''";
  return texto;
}

// Every row of PRODUTO in code order, a thousand at a time, to `linhas`.
void LerTabela(firebird::Banco& banco, const std::function<void(const firebird::Banco::Linha&)>& linha) {
  for (int inicio = 0;; inicio += 1000) {
    const auto linhas = banco.Consultar("SELECT * FROM PRODUTO ORDER BY CODPROD ROWS " +
                                        std::to_string(inicio + 1) + " TO " + std::to_string(inicio + 1000));
    for (const auto& l : linhas) linha(l);
    if (linhas.size() < 1000) break;
  }
  banco.Confirmar();
}

// Compares both tables row by row, column by column; the first differences are reported.
void CompararTabelas(firebird::Banco& esperado, firebird::Banco& obtido) {
  std::vector<firebird::Banco::Linha> linhasEsperadas;
  LerTabela(esperado, [&](const firebird::Banco::Linha& l) { linhasEsperadas.push_back(l); });
  size_t i = 0, diferencas = 0;
  LerTabela(obtido, [&](const firebird::Banco::Linha& l) {
    if (i < linhasEsperadas.size() && l != linhasEsperadas[i] && ++diferencas <= 5) {
      for (size_t c = 0; c < l.size(); ++c)
        EXPECT_EQ(l[c], linhasEsperadas[i][c]) << "linha " << i << ", coluna " << c;
    }
    ++i;
  });
  EXPECT_EQ(i, linhasEsperadas.size());
  EXPECT_EQ(diferencas, 0u);
}

// A million random prices, spread over the numeric columns of products that also carry texts of
// every byte, whole numbers and a registration date in several written forms. A value the engine
// refuses is refused the same way by both paths, and the table is the same.
TEST(InsertComParametros, MilhaoDePrecosChegamComOsMesmosBitsQueOsLiterais) {
  const std::vector<SetterNumero> setters = SettersNumericos();
  ASSERT_GE(setters.size(), 40u);
  const size_t produtos = (1000000 + setters.size() - 1) / setters.size();

  const auto gravar = [&](DestinoSql& destino, std::vector<std::string>& recusas) {
    GeradorDePrecos preco(20261216);
    std::mt19937_64 aleatorio(7);
    const std::vector<std::string> datas = {"16.12.2026", "2026-12-16", "1/2/2003", "29.02.2024",
                                            "31.12.9999"};
    TConverteProduto produto(destino);
    destino.IniciarTransacao();
    for (size_t n = 1; n <= produtos; ++n) {
      produto.SetCODPROD(ZerosEsquerda(std::to_string(n), 6));
      for (const auto& setter : setters) setter(produto, preco());
      produto.SetDESCRICAO(TextoQualquer(aleatorio, 60));
      produto.SetDESCRICAO2(TextoQualquer(aleatorio, 50));
      produto.SetOBSERVACAO(TextoQualquer(aleatorio, 990));
      produto.Setgrade(static_cast<int32_t>(aleatorio()));
      if (n % 7 == 0) produto.SetDT_CADASTRO(datas[aleatorio() % datas.size()]);
      try {
        produto.Gravar();
      } catch (const Erro& e) {
        recusas.push_back(std::to_string(Recusado(e, n)) + ": " + e.what());
        produto.Limpar();
      }
    }
    // None is refused (see below); one would drop those sent after it, and fail the test.
    try {
      destino.Descarregar();
    } catch (const Erro& e) {
      recusas.push_back(std::to_string(Recusado(e, produtos)) + ": " + e.what());
    }
    destino.Confirmar();
  };

  BancoDeTeste comLiterais;
  DestinoLiteral literal(comLiterais.Conexao());
  std::vector<std::string> recusasLiterais;
  gravar(literal, recusasLiterais);
  EXPECT_EQ(recusasLiterais.size(), 0u) << recusasLiterais[0];
  for (const size_t linhasPorBloco : kLinhasPorBloco) {
    SCOPED_TRACE("produtos por bloco: " + std::to_string(linhasPorBloco));
    BancoDeTeste comParametros;
    DestinoFirebird parametros(comParametros.Conexao());
    parametros.DefinirLinhasPorBloco(linhasPorBloco);
    std::vector<std::string> recusasParametros;
    gravar(parametros, recusasParametros);
    EXPECT_EQ(recusasParametros, recusasLiterais);
    CompararTabelas(comLiterais.Conexao(), comParametros.Conexao());
  }
}

// Writes one product per case through both paths, into tables made by `esquema`: each must be refused
// by both or written alike. Returns which were refused.
using Caso = std::function<void(TConverteProduto&)>;

std::vector<bool> CompararCasos(const std::vector<Caso>& casos,
                                const std::string& esquema = CALDORIA_SOURCE_DIR "/sql/produto.sql") {
  const auto gravar = [&](DestinoSql& destino) {
    std::vector<bool> recusados(casos.size());
    TConverteProduto produto(destino);
    destino.IniciarTransacao();
    // A refusal drops the products sent after it: they are sent again.
    for (size_t n = 0; n <= casos.size(); ++n) {
      try {
        if (n == casos.size()) {
          destino.Descarregar();
          break;
        }
        produto.SetCODPROD(std::to_string(n + 1));
        casos[n](produto);
        produto.Gravar();
      } catch (const Erro& e) {
        n = Recusado(e, n == casos.size() ? n - 1 : n);
        recusados.at(n) = true;
        produto.Limpar();
      }
    }
    destino.Confirmar();
    return recusados;
  };
  BancoDeTeste comLiterais(esquema);
  DestinoLiteral literal(comLiterais.Conexao());
  const std::vector<bool> recusadosLiterais = gravar(literal);
  for (const size_t linhasPorBloco : kLinhasPorBloco) {
    SCOPED_TRACE("produtos por bloco: " + std::to_string(linhasPorBloco));
    BancoDeTeste comParametros(esquema);
    DestinoFirebird parametros(comParametros.Conexao());
    parametros.DefinirLinhasPorBloco(linhasPorBloco);
    EXPECT_EQ(gravar(parametros), recusadosLiterais);
    CompararTabelas(comLiterais.Conexao(), comParametros.Conexao());
  }
  return recusadosLiterais;
}

// A column written only when set need not be in the table: a database without the registration date
// and the two dates of the last entry and price change takes every product but one with a date.
TEST(InsertComParametros, BancoSemAsColunasOpcionaisSoRecusaQuemAsPreenche) {
  const std::string pasta = test::NovaPasta("sem-opcionais");
  const std::string esquema = pasta + "/produto.sql";
  std::ofstream(esquema)
      << test::LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql")
      << ";\nALTER TABLE PRODUTO DROP DT_CADASTRO, DROP DATA_ULT_ENT1, DROP DATA_ULT_REAJUSTE";
  std::vector<Caso> casos(2 * DestinoFirebird::kPrimeiroBloco + 3,
                          [](TConverteProduto& p) { p.SetPRECO(2.5); });
  const size_t comData = DestinoFirebird::kPrimeiroBloco + 1;
  casos[comData] = [](TConverteProduto& p) { p.SetDT_CADASTRO("16.12.2026"); };
  std::vector<bool> esperados(casos.size());
  esperados[comData] = true;
  EXPECT_EQ(CompararCasos(casos, esquema), esperados);
  std::filesystem::remove_all(pasta);
}

// The edges: doubles the engine refuses as literals (beyond the largest, subnormal, too many digits
// below 1E-290), texts longer than their column with and without trailing blanks, dates it cannot read.
TEST(InsertComParametros, ValoresNosLimitesTemODestinoDosLiterais) {
  std::vector<Caso> casos;
  for (const double preco :
       {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1.79769313486231e308,
        1.7976931348623e308, std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        1e-300, 1.2345678901234e-295, 1e-290, -0.0, 1e15, 999999999999999.0, 1e-4, 9.99999999999999e-5})
    casos.push_back([preco](TConverteProduto& p) { p.SetPRECO(preco); });
  for (const std::string& observacao :
       {std::string(1000, 'x'), std::string(1001, 'x'), std::string(1000, 'x') + "     ",
        std::string(999, 'x') + "'", std::string(1000, '\'') + " "})
    casos.push_back([observacao](TConverteProduto& p) { p.SetOBSERVACAO(observacao); });
  for (const char* data : {"31.02.2024", "TODAY", "1.1.1", "00.00.0000", "  16.12.2026  ", "x"})
    casos.push_back([data](TConverteProduto& p) { p.SetDT_CADASTRO(data); });
  casos.push_back([](TConverteProduto& p) { p.Setgrade(std::numeric_limits<int32_t>::min()); });
  CompararCasos(casos);
}

// A block writes the short values all its products share into its text, as literals, from its
// statement's first block on, until a block differs. Here every group of eight products in a row, one
// block, shares all its values, and the groups alternate between the statement with a registration
// date and the one without, so that each group is such a first block: prices of every form, the
// edges above, and texts and dates of every kind travel as literals.
TEST(InsertComParametros, ValoresPartilhadosPeloBlocoTemODestinoDosLiterais) {
  const std::vector<SetterNumero> setters = SettersNumericos();
  GeradorDePrecos preco(31);
  std::mt19937_64 aleatorio(13);
  std::vector<Caso> casos;
  bool comData = false;
  const auto grupo = [&](const Caso& caso) {
    comData = !comData;
    const Caso comOuSemData = [caso, comData](TConverteProduto& p) {
      if (comData) p.SetDT_CADASTRO("16.12.2026");
      caso(p);
    };
    casos.insert(casos.end(), DestinoFirebird::kPrimeiroBloco, comOuSemData);
  };
  for (int i = 0; i < 300; ++i) {
    std::vector<double> precos(setters.size());
    for (double& p : precos) p = preco();
    const std::string descricao = TextoQualquer(aleatorio, 60), unidade = TextoQualquer(aleatorio, 3);
    grupo([&setters, precos, descricao, unidade](TConverteProduto& p) {
      for (size_t s = 0; s < setters.size(); ++s) setters[s](p, precos[s]);
      p.SetDESCRICAO(descricao);
      p.SetUNIDADESAIDA(unidade);
    });
  }
  for (const double p : {std::numeric_limits<double>::max(), 1.79769313486231e308, 1.7976931348623e308,
                         std::numeric_limits<double>::denorm_min(), 1e-300, -0.0, 1e15, 9.99999999999999e-5})
    grupo([p](TConverteProduto& produto) { produto.SetPRECO(p); });
  for (const char* data : {"31.02.2024", "TODAY", "  29.02.2024  ", "x"}) {
    grupo([](TConverteProduto&) {});
    grupo([data](TConverteProduto& p) { p.SetDT_CADASTRO(data); });
  }
  grupo([](TConverteProduto& p) { p.Setgrade(std::numeric_limits<int32_t>::min()); });
  CompararCasos(casos);
}

// A list read from a sheet, with prices written every way a shop writes them, converted whole: the
// products written, or the run's error.
std::string ConverterLista(DestinoSql& destino) {
  std::mt19937_64 aleatorio(11);
  const std::vector<std::string> precos = {"12.50",  "1,5",   " 3.5 ",
                                           "",       "-7",    "1E3",
                                           "2,5e-3", "0,1",   "123456789012345,678",
                                           "00012",  "1.005", "9,99999999999999E14"};
  TabelaMemoria tabela("cdsTabelaTemp");
  for (int c = 1; c <= 6; ++c) tabela.AdicionarCampo(std::to_string(c), 255);
  tabela.Criar();
  for (int linha = 1; linha <= 5008; ++linha) {
    tabela.Acrescentar();
    tabela.DefinirTexto("3", TextoQualquer(aleatorio, 70).substr(0, 255));
    tabela.DefinirTexto("6", precos[aleatorio() % precos.size()]);
    tabela.Gravar();
  }
  test::ApresentacaoGravada tela;
  destino.IniciarTransacao();
  try {
    const int64_t produtos = ConverterProdutos(tabela, destino, tela);
    destino.Confirmar();
    return std::to_string(produtos);
  } catch (const Erro& e) {
    destino.Desfazer();
    return std::string(e.what());
  }
}

// Besides one by one and the first blocks' eight, the largest blocks, which the engine's limits cut
// short, and blocks of the size found as they go.
TEST(InsertComParametros, ListaConvertidaDaAMesmaTabela) {
  BancoDeTeste comLiterais;
  DestinoLiteral literal(comLiterais.Conexao());
  EXPECT_EQ(ConverterLista(literal), "5000");
  {
    BancoDeTeste crescendo;
    DestinoFirebird blocos(crescendo.Conexao());
    EXPECT_EQ(ConverterLista(blocos), "5000");
    CompararTabelas(comLiterais.Conexao(), crescendo.Conexao());
  }
  for (const size_t linhasPorBloco :
       {size_t{1}, DestinoFirebird::kPrimeiroBloco, DestinoFirebird::kMaiorBloco}) {
    SCOPED_TRACE("produtos por bloco: " + std::to_string(linhasPorBloco));
    BancoDeTeste comParametros;
    DestinoFirebird parametros(comParametros.Conexao());
    parametros.DefinirLinhasPorBloco(linhasPorBloco);
    EXPECT_EQ(ConverterLista(parametros), "5000");
    CompararTabelas(comLiterais.Conexao(), comParametros.Conexao());
  }
}

// On a server the products travel in blocks by themselves, and the table is the same; so it is with
// the largest blocks, which go to the server as the engine's limits let them.
TEST(InsertComParametros, ListaConvertidaNoServidorDaAMesmaTabela) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  BancoDeTeste comLiterais;
  DestinoLiteral literal(comLiterais.Conexao());
  EXPECT_EQ(ConverterLista(literal), "5000");

  const std::string pasta = servidor.NovaPasta();
  for (const size_t linhasPorBloco : {size_t{0}, DestinoFirebird::kMaiorBloco}) {
    SCOPED_TRACE("produtos por bloco: " + std::to_string(linhasPorBloco));
    const std::string nome = servidor.Prefixo() + pasta + "/loja" + std::to_string(linhasPorBloco) + ".fdb";
    test::CriarBanco(nome, "SYSDBA", servidor.senha, test::LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
    firebird::Banco noServidor;
    noServidor.DefinirNome(nome);
    noServidor.DefinirSenha(servidor.senha);
    noServidor.Conectar();
    DestinoFirebird blocos(noServidor);
    if (linhasPorBloco > 0) blocos.DefinirLinhasPorBloco(linhasPorBloco);
    EXPECT_EQ(ConverterLista(blocos), "5000");
    CompararTabelas(comLiterais.Conexao(), noServidor);
  }
  std::filesystem::remove_all(pasta);
}

// A price the engine refuses, wherever it falls in a block (first, inside, last, the last partial
// block), fails the run naming its own sheet row, with the message it has alone; nothing is written.
// In blocks of the first blocks' size and in large ones.
TEST(InsertComParametros, PrecoRecusadoNumBlocoNomeiaSuaLinha) {
  const auto converter = [](DestinoSql& destino, size_t produtos, size_t recusado) {
    TabelaMemoria tabela("cdsTabelaTemp");
    for (int c = 1; c <= 6; ++c) tabela.AdicionarCampo(std::to_string(c), 255);
    tabela.Criar();
    for (size_t linha = 1; linha <= 8 + produtos; ++linha) {
      tabela.Acrescentar();
      tabela.DefinirTexto("3", "Produto " + std::to_string(linha));
      // The largest double: its literal, with fifteen digits, rounds past it.
      tabela.DefinirTexto("6", linha == recusado + 8 ? "1,7976931348623157e308" : "1,5");
      tabela.Gravar();
    }
    test::ApresentacaoGravada tela;
    destino.IniciarTransacao();
    try {
      ConverterProdutos(tabela, destino, tela);
      destino.Confirmar();
      return std::string("gravado");
    } catch (const Erro& e) {
      destino.Desfazer();
      return std::string(e.what());
    }
  };
  const struct {
    size_t linhasPorBloco, produtos;
    std::vector<size_t> recusados;
  } casos[] = {{DestinoFirebird::kPrimeiroBloco, 13, {1, 2, 8, 9, 12, 13}},
               {512, 1100, {1, 2, 511, 512, 513, 1024, 1025, 1099, 1100}}};
  for (const auto& caso : casos) {
    for (const size_t recusado : caso.recusados) {
      SCOPED_TRACE("produtos por bloco: " + std::to_string(caso.linhasPorBloco) +
                   ", produto recusado: " + std::to_string(recusado));
      BancoDeTeste comLiterais, comBlocos;
      DestinoLiteral literal(comLiterais.Conexao());
      DestinoFirebird blocos(comBlocos.Conexao());
      blocos.DefinirLinhasPorBloco(caso.linhasPorBloco);
      const std::string esperado = converter(literal, caso.produtos, recusado);
      EXPECT_NE(esperado.find("Linha " + std::to_string(recusado + 8) + " da planilha."), std::string::npos)
          << esperado;
      EXPECT_EQ(converter(blocos, caso.produtos, recusado), esperado);
      EXPECT_EQ(comBlocos.Conexao().Consultar("SELECT COUNT(*) FROM PRODUTO"),
                (std::vector<firebird::Banco::Linha>{{"0"}}));
    }
  }
}

}  // namespace
}  // namespace caldoria

namespace caldoria {
namespace {

// A block cancelled while the engine runs it (a signal ending the program) is not sent again product
// by product, as a block the engine refused is: the run ends at once. The first product's insert is
// slowed by a trigger until the cancel comes; a generator, which no rollback undoes, counts the inserts
// the engine began.
TEST(InsertComParametros, BlocoCanceladoNaoEReenviado) {
  BancoDeTeste banco;
  firebird::Banco& conexao = banco.Conexao();
  conexao.Executar("CREATE GENERATOR G_INSERIDOS");
  conexao.Executar(
      "CREATE TRIGGER LENTO FOR PRODUTO BEFORE INSERT AS DECLARE VARIABLE I INTEGER; BEGIN I = 0; "
      "IF (GEN_ID(G_INSERIDOS, 1) = 1) THEN WHILE (I < 2000000000) DO I = I + 1; END");
  conexao.Confirmar();

  TabelaMemoria tabela("cdsTabelaTemp");
  for (int c = 1; c <= 6; ++c) tabela.AdicionarCampo(std::to_string(c), 255);
  tabela.Criar();
  for (int linha = 1; linha <= 8 + 8; ++linha) {
    tabela.Acrescentar();
    tabela.DefinirTexto("3", "Produto " + std::to_string(linha));
    tabela.Gravar();
  }
  const auto inseridos = [&](firebird::Banco& outra) {
    const auto linhas = outra.Consultar("SELECT GEN_ID(G_INSERIDOS, 0) FROM RDB$DATABASE");
    outra.Confirmar();
    return std::stoll(linhas.at(0).at(0).value_or("0"));
  };
  firebird::Banco observador;
  observador.DefinirNome(banco.Caminho());
  observador.Conectar();
  std::thread cancelar([&] {
    while (inseridos(observador) < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    conexao.CancelarOperacao();
  });
  DestinoFirebird destino(conexao);
  test::ApresentacaoGravada tela;
  destino.IniciarTransacao();
  EXPECT_THROW(ConverterProdutos(tabela, destino, tela), Erro);
  cancelar.join();
  destino.Desfazer();
  EXPECT_EQ(inseridos(observador), 1);
  EXPECT_EQ(conexao.Consultar("SELECT COUNT(*) FROM PRODUTO"), (std::vector<firebird::Banco::Linha>{{"0"}}));
}

}  // namespace
}  // namespace caldoria
