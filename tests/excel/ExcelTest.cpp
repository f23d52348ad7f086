#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "excel/CargaDaAba.h"
#include "excel/TDMCotrolaExcel.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/xls/ConstrutorXls.h"
#include "support/ApresentacaoGravada.h"
#include "support/BancoDeTeste.h"
#include "support/Mensagem.h"

namespace caldoria {
namespace {

using test::Mensagem;

class ExcelTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(pasta); }

  std::string Csv(const std::string& conteudo) {
    const std::string caminho = pasta + "/lista.csv";
    std::ofstream(caminho, std::ios::binary) << conteudo;
    return caminho;
  }

  // An xls workbook of the given sheets, the first one attached.
  TDMCotrolaExcel& AbertoXls(const std::vector<test::xls::Aba>& abas) {
    const std::string caminho = pasta + "/lista.xls";
    std::ofstream(caminho, std::ios::binary) << test::xls::ArquivoComposto(test::xls::Fluxo(abas)).bytes;
    excel.AbrirPlanilha(caminho);
    excel.SelecionarAba(1);
    return excel;
  }

  TDMCotrolaExcel& Aberto(const std::string& conteudo) {
    excel.AbrirPlanilha(Csv(conteudo));
    excel.ObterAbas();
    excel.LiberarAbas();
    excel.SelecionarAba(1);
    return excel;
  }

  std::string pasta = test::NovaPasta("caldoria-excel");
  TDMCotrolaExcel excel;
  TabelaMemoria tabela{"cdsTabelaTemp"};
  test::ApresentacaoGravada tela;
};

TEST(LetraColuna, DaAsLetrasDoExcelAteXfd) {
  const std::pair<int, const char*> casos[] = {{1, "A"},    {26, "Z"},    {27, "AA"},
                                               {52, "AZ"},  {53, "BA"},   {256, "IV"},
                                               {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const auto& [coluna, letras] : casos)
    EXPECT_EQ(TDMCotrolaExcel::LetraColuna(coluna), letras) << coluna;
  EXPECT_THROW(TDMCotrolaExcel::LetraColuna(0), Erro);
  EXPECT_THROW(TDMCotrolaExcel::LetraColuna(16385), Erro);
}

TEST_F(ExcelTest, LeCelulasUmaAUmaEAbasForaDoIntervaloFalham) {
  std::string linha;
  for (int c = 1; c <= 28; ++c) linha += (c > 1 ? ";" : "") + TDMCotrolaExcel::LetraColuna(c) + "1";
  Aberto(linha + "\n;;x\n");
  EXPECT_EQ(excel.LerCelula(28, 1), "AB1");
  EXPECT_EQ(excel.LerCelula(3, 2), "x");
  EXPECT_EQ(excel.LerCelula(2, 2), "");
  EXPECT_EQ(excel.LerCelula(5, 40), "");
  EXPECT_EQ(excel.UltimaLinha(), 2);
  EXPECT_EQ(excel.UltimaColuna(), 28);
  EXPECT_EQ(Mensagem([&] { excel.SelecionarAba(2); }),
            Win1252("A planilha número 2 não existe: a pasta tem 1 planilha(s)."));
  EXPECT_EQ(Mensagem([&] { excel.SelecionarAba(0); }),
            Win1252("A planilha número 0 não existe: a pasta tem 1 planilha(s)."));
  TDMCotrolaExcel novo;
  EXPECT_EQ(Mensagem([&] { novo.ObterAbas(); }), Win1252("Nenhuma planilha foi aberta."));
}

namespace x = test::xls;

// Programs other than Excel may store a row after later ones: a MULRK after later rows, row 15
// before rows 11 to 13. One cell is read wherever its row is stored.
TEST_F(ExcelTest, LeCelulaDeLinhaGravadaDepoisDeLinhasSeguintes) {
  const std::string registros = x::Label(0, 0, x::Texto8("a1")) + x::Numero(4, 0, 5) +
                                x::MulRk(1, 0, {21u << 2 | 2, 22u << 2 | 2}) + x::Numero(14, 0, 15) +
                                x::Numero(10, 0, 11) + x::Numero(11, 1, 12) + x::Numero(12, 0, 13);
  const struct {
    int32_t coluna, linha;
    const char* texto;
  } casos[] = {{2, 2, "22"},  {1, 2, "21"}, {1, 11, "11"}, {2, 12, "12"},
               {1, 15, "15"}, {1, 1, "a1"}, {3, 2, ""}};
  for (const bool ultimaAntes : {false, true}) {
    AbertoXls({{"Plan1", registros}});
    if (ultimaAntes) {
      EXPECT_EQ(excel.UltimaLinha(), 15);
    }
    for (const auto& caso : casos)
      EXPECT_EQ(excel.LerCelula(caso.coluna, caso.linha), caso.texto) << caso.coluna << "," << caso.linha;
  }
  EXPECT_EQ(excel.Recuo(), 4);
}

// An error value has no text: the message says so as it always did, and a line says where the cell is.
TEST_F(ExcelTest, CelulaDeErroDizAAbaEACelula) {
  std::string registros;
  for (uint16_t l = 0; l < 60; ++l) registros += x::Numero(l, 2, l + 1);
  registros += x::BoolErr(56, 5, 0x07, true);
  const std::string esperada =
      Win1252("Could not convert variant of type (Error) into type (String)\nAba 'Preços', célula F57.");
  AbertoXls({{"Outra", x::Numero(0, 0, 1)}, {Win1252("Preços"), registros}});
  excel.SelecionarAba(2);
  EXPECT_EQ(Mensagem([&] { CarregarDadosExcel(excel, "60", tabela, tela); }), esperada);
  EXPECT_EQ(Mensagem([&] { CarregarAbaInteira(excel, tabela, tela); }), esperada);
  EXPECT_EQ(Mensagem([&] { excel.LerCelula(6, 57); }), esperada);
  EXPECT_EQ(excel.LerCelula(3, 57), "57");
}

TEST_F(ExcelTest, AberturaQueFalhaMantemAPastaAnterior) {
  Aberto("a;b\n");
  EXPECT_THROW(excel.AbrirPlanilha(pasta + "/nao-existe.xlsx"), Erro);
  EXPECT_EQ(excel.ObterAbas(), std::vector<std::string>{"lista"});
}

TEST_F(ExcelTest, CopiaCadaLinhaParaUmRegistroComCamposNumerados) {
  Aberto("t1;;t3\n;" + std::string(150, 'x') + "\n\nd1;d2;d3\n");
  CarregarDadosExcel(excel, "6", tabela, tela);
  ASSERT_EQ(tabela.QuantidadeCampos(), 3u);
  EXPECT_EQ(tabela.NomeCampo(0), "1");
  EXPECT_EQ(tabela.NomeCampo(2), "3");
  ASSERT_EQ(tabela.QuantidadeRegistros(), 6);  // rows past the last used one are staged empty
  std::vector<std::string> linhas;
  for (tabela.Primeiro(); !tabela.Fim(); tabela.Proximo())
    linhas.push_back(std::string(tabela.Texto("1")) + "|" + std::string(tabela.Texto("2")) + "|" +
                     std::string(tabela.Texto("3")));
  EXPECT_EQ(linhas, (std::vector<std::string>{"t1||t3", "|" + std::string(100, 'x') + "|", "||", "d1|d2|d3",
                                              "||", "||"}));
  EXPECT_EQ(tela.fase, Win1252("Carregando dados do Excel, aguarde!"));
  EXPECT_EQ(tela.statusVistos.front(), "Processando Registro 1 de 6");
  EXPECT_EQ(tela.statusVistos.back(), "Processando Registro 6 de 6");
  EXPECT_EQ(tela.maximo, 6);
  EXPECT_EQ(tela.posicao, 6);
  EXPECT_EQ(tela.mensagensProcessadas, 6);

  CarregarDadosExcel(excel, "2", tabela, tela);  // fewer rows than the sheet: the rest is not staged
  EXPECT_EQ(tabela.QuantidadeRegistros(), 2);
  CarregarDadosExcel(excel, "1", tabela, tela);
  EXPECT_EQ(tabela.QuantidadeRegistros(), 1);
  EXPECT_EQ(tabela.QuantidadeCampos(), 3u);
}

TEST_F(ExcelTest, NumeroDeLinhasInvalidoFalhaAntesDeTocarNaTabela) {
  Aberto("a;b\n");
  CarregarDadosExcel(excel, "1", tabela, tela);
  for (const std::string linha : {"12x", "99999999999", "-1", "0", "", " 12", "1048577"})
    EXPECT_EQ(Mensagem([&] { CarregarDadosExcel(excel, linha, tabela, tela); }),
              Win1252("A última linha informada, '" + linha +
                      "', não é um número de 1 a 1048576 (a última linha de uma planilha do Excel). "
                      "Informe o número da linha do último produto na planilha."));
  EXPECT_EQ(Mensagem([&] { CarregarDadosExcel(excel, std::string(30, '9'), tabela, tela); }),
            Win1252("A última linha informada, '" + std::string(20, '9') +
                    "...', não é um número de 1 a 1048576 (a última linha de uma planilha do Excel). "
                    "Informe o número da linha do último produto na planilha."));
  EXPECT_EQ(tabela.QuantidadeRegistros(), 1);
  EXPECT_EQ(LerUltimaLinha("1048576"), 1048576);
}

}  // namespace
}  // namespace caldoria
