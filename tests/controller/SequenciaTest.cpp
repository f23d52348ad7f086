#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>

#include "controller/Controlador.h"
#include "platform/firebird/Banco.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "support/ApresentacaoGravada.h"
#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"
#include "support/ListaDeProdutos.h"
#include "support/ServidorDeTeste.h"

namespace caldoria {
namespace {

namespace fs = std::filesystem;
using test::ApresentacaoGravada;
using test::BancoDeTeste;
using Tabela = std::vector<firebird::Banco::Linha>;

// Every column of every product, in code order.
Tabela TodaATabela(firebird::Banco& conexao) {
  auto linhas = conexao.Consultar("SELECT * FROM PRODUTO ORDER BY CODPROD");
  conexao.Confirmar();
  return linhas;
}

// Products that fill more than the mapping's columns, so that a restore is seen to give each back.
void Semear(firebird::Banco& conexao, int quantos) {
  for (int i = 1; i <= quantos; ++i) {
    char codigo[8];
    std::snprintf(codigo, sizeof codigo, "%06d", i * 7);
    conexao.ExecutarExato(
        "INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO, PRECO2, UNIDADEENT, DT_CADASTRO, ATIVO) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        std::vector<std::optional<std::string>>{codigo, Win1252("antigo nº ") + std::to_string(i),
                                                std::to_string(i) + ".25", std::to_string(i * 3), "CX",
                                                "2024-03-0" + std::to_string(i % 9 + 1), "N"});
  }
  conexao.Confirmar();
}

size_t Copias(const std::string& pasta) {
  if (!fs::exists(pasta)) return 0;
  return static_cast<size_t>(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()));
}

class SequenciaTest : public ::testing::Test {
 protected:
  SequenciaTest() {
    controlador.DefinirDiretorioDeCopias(copias);
    controlador.AbrirBanco(banco.Caminho());
  }
  std::string Lista(const std::vector<std::pair<std::string, std::string>>& produtos) {
    return test::GravarListaDeProdutos(banco.Pasta() + "/lista.csv", produtos);
  }
  ResultadoConversao Converter(const std::string& lista, std::optional<std::string> ultima = std::nullopt) {
    controlador.ListarPlanilhas(lista);
    return controlador.Converter(1, ultima);
  }

  BancoDeTeste banco;
  ApresentacaoGravada tela;
  Controlador controlador{tela};
  const std::string copias = banco.Pasta() + "/copias";
};

const std::vector<std::pair<std::string, std::string>> kSete = {{"  Parafuso  ", "12.50"},
                                                                {"", "1"},
                                                                {"Prego", ""},
                                                                {"d4", "4"},
                                                                {"d5", "5"},
                                                                {"d6", "6"},
                                                                {"Fim", "7,25"}};

// The summary is what the run would write, known before anything is deleted; saying no leaves the
// table and the copies as they were and shows no box.
TEST_F(SequenciaTest, ConfirmacaoRecusadaNaoTocaEmNada) {
  Semear(banco.Conexao(), 3);
  const Tabela antes = TodaATabela(banco.Conexao());
  std::optional<ResumoDaConversao> visto;
  int64_t naHora = -1;
  controlador.DefinirConfirmacao([&](const ResumoDaConversao& resumo) {
    visto = resumo;
    naHora = static_cast<int64_t>(TodaATabela(banco.Conexao()).size());
    return false;
  });
  // Three rows past the sheet's last used row (15): three blank products.
  const auto resultado = Converter(Lista(kSete), "18");
  EXPECT_TRUE(resultado.cancelada);
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_EQ(tela.caixas, std::vector<std::string>{});
  EXPECT_EQ(TodaATabela(banco.Conexao()), antes);
  EXPECT_EQ(naHora, 3);
  EXPECT_EQ(Copias(copias), 0u);
  EXPECT_FALSE(controlador.EmExecucao());
  EXPECT_EQ(tela.fase, "");

  ASSERT_TRUE(visto);
  EXPECT_EQ(visto->banco, banco.Caminho());
  EXPECT_EQ(visto->aba, "lista");
  EXPECT_EQ(visto->produtosAtuais, 3);
  EXPECT_EQ(visto->ultimaLinhaUsada, 15);
  EXPECT_EQ(visto->ultimaLinhaLida, 18);
  EXPECT_EQ(visto->verificacao.produtos, 10);
  EXPECT_TRUE(visto->verificacao.Aprovada());
  EXPECT_EQ(visto->verificacao.primeiros, (std::vector<ProdutoPrevisto>{{"000001", "Parafuso", 12.5},
                                                                        {"000002", "", 1},
                                                                        {"000003", "Prego", 0},
                                                                        {"000004", "d4", 4},
                                                                        {"000005", "d5", 5}}));
  EXPECT_EQ(visto->verificacao.ultimo, (ProdutoPrevisto{"000010", "", 0}));
  EXPECT_EQ(visto->verificacao.semDescricao, 4);
  EXPECT_EQ(visto->ProdutosAlemDaUltimaLinha(), 3);

  const std::string texto = TextoDaConfirmacao(*visto);
  for (const char* trecho :
       {"O banco tem hoje 3 produtos, que serão todos apagados.", "A planilha dá 10 produtos",
        "  000001  Parafuso  12,50\n", "  000010  (sem descrição)  0,00", "4 produtos ficarão sem descrição",
        "passa 3 linhas da última linha usada da planilha (15): 3 produtos ficariam em branco"})
    EXPECT_NE(texto.find(Win1252(trecho)), std::string::npos) << trecho << "\n" << texto;
}

// Said yes, the run goes on from where it asked, and keeps its copy.
TEST_F(SequenciaTest, ConfirmacaoAceitaConverte) {
  Semear(banco.Conexao(), 2);
  int perguntas = 0;
  controlador.DefinirConfirmacao([&](const ResumoDaConversao& resumo) {
    ++perguntas;
    EXPECT_EQ(resumo.verificacao.ultimo, std::nullopt);  // no more than five
    return true;
  });
  const auto resultado = Converter(Lista({{"a", "1"}, {"b", "2"}}));
  ASSERT_TRUE(resultado.sucesso) << resultado.mensagem;
  EXPECT_FALSE(resultado.cancelada);
  EXPECT_EQ(perguntas, 1);
  EXPECT_EQ(TodaATabela(banco.Conexao()).size(), 2u);
  EXPECT_EQ(Copias(copias), 1u);
  ASSERT_TRUE(controlador.UltimaCopia());
  // The box says what happened, and where the old products are.
  EXPECT_EQ(resultado.mensagem,
            Win1252("Conversão concluída com sucesso!\r2 produtos gravados.\rOs produtos que "
                    "havia antes ficaram guardados numa cópia: para devolvê-los, use "
                    "\"Restaurar…\" na janela ou \"conversor-caldoria restaurar\" na linha "
                    "de comando."));
  EXPECT_EQ(tela.caixas, std::vector<std::string>{"Informacao: " + resultado.mensagem});
  // Without a copy, the box does not promise one.
  controlador.GuardarCopias(false);
  EXPECT_EQ(Converter(Lista({{"a", "1"}})).mensagem,
            Win1252("Conversão concluída com sucesso!\r1 produto gravado."));
}

// A signal that comes once the commit is done finds nothing left to undo: the run reports its success
// and keeps its copy, rather than saying that nothing was written.
class TelaInterrompidaAoGravar : public ApresentacaoGravada {
 public:
  void Aguardar(const std::function<void()>& trabalho) override {
    trabalho();
    if (fase == Win1252("Gravando as alterações no banco de dados, aguarde!")) sinal = true;
  }
  void Gravado() override { gravado = true; }
  bool Interrompida() const override { return sinal && !gravado; }
  // As both shells do: the next pass of an interrupted run ends it.
  void ProcessarMensagens() override {
    if (Interrompida()) throw Erro(Win1252("Conversão interrompida; nada foi gravado."));
  }
  bool sinal = false, gravado = false;
};

TEST(SequenciaSinalTest, SinalDepoisDoCommitNaoDesmenteAGravacao) {
  BancoDeTeste banco;
  Semear(banco.Conexao(), 2);
  TelaInterrompidaAoGravar tela;
  Controlador controlador{tela, std::chrono::milliseconds(0)};
  const std::string copias = banco.Pasta() + "/copias";
  controlador.DefinirDiretorioDeCopias(copias);
  controlador.AbrirBanco(banco.Caminho());
  controlador.ListarPlanilhas(test::GravarListaDeProdutos(banco.Pasta() + "/lista.csv", {{"a", "1"}}));
  const auto resultado = controlador.Converter(1, std::nullopt);
  EXPECT_TRUE(tela.sinal);
  EXPECT_TRUE(resultado.sucesso) << resultado.mensagem;
  ASSERT_EQ(tela.caixas.size(), 1u);
  EXPECT_EQ(tela.caixas[0].rfind("Informacao: ", 0), 0u) << tela.caixas[0];
  EXPECT_EQ(TodaATabela(banco.Conexao()).size(), 1u);
  EXPECT_EQ(Copias(copias), 1u);
}

// A sheet of headings alone would empty the table: the text says so.
TEST_F(SequenciaTest, PlanilhaSemProdutosAvisada) {
  std::optional<ResumoDaConversao> visto;
  controlador.DefinirConfirmacao([&](const ResumoDaConversao& resumo) {
    visto = resumo;
    return false;
  });
  Converter(Lista({}));
  ASSERT_TRUE(visto);
  EXPECT_EQ(visto->verificacao.produtos, 0);
  EXPECT_TRUE(visto->verificacao.primeiros.empty());
  EXPECT_NE(TextoDaConfirmacao(*visto).find(
                Win1252("todos os produtos do banco serão apagados e nenhum será gravado")),
            std::string::npos);
}

// A refused row stops the run before the question: nothing deleted, nothing asked.
TEST_F(SequenciaTest, RecusaAntesDaPergunta) {
  Semear(banco.Conexao(), 2);
  const Tabela antes = TodaATabela(banco.Conexao());
  bool perguntou = false;
  controlador.DefinirConfirmacao([&](const ResumoDaConversao&) { return perguntou = true; });
  const auto resultado = Converter(Lista({{"a", "1"}, {"b", "x"}}));
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_FALSE(perguntou);
  EXPECT_EQ(TodaATabela(banco.Conexao()), antes);
  EXPECT_EQ(Copias(copias), 0u);
}

// A copy that cannot be made stops the run before the deletion.
TEST_F(SequenciaTest, CopiaQueFalhaNaoApagaNada) {
  Semear(banco.Conexao(), 2);
  const Tabela antes = TodaATabela(banco.Conexao());
  std::ofstream(banco.Pasta() + "/arquivo") << "x";
  controlador.DefinirDiretorioDeCopias(banco.Pasta() + "/arquivo/copias");
  const auto resultado = Converter(Lista({{"a", "1"}}));
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_NE(resultado.mensagem.find(Win1252("cópia")), std::string::npos) << resultado.mensagem;
  EXPECT_EQ(TodaATabela(banco.Conexao()), antes);
  // The connection is usable after: the reservation went with the run.
  controlador.DefinirDiretorioDeCopias(copias);
  EXPECT_TRUE(Converter(Lista({{"a", "1"}})).sucesso);
}

// An INSERT the engine refuses, after the deletion and with the copy under way: all rolled back, the
// copy dropped, the connection ready for the next run.
TEST_F(SequenciaTest, InsertRecusadoPeloBancoDesfazTudoESemCopia) {
  Semear(banco.Conexao(), 3);
  banco.Conexao().Executar("ALTER TABLE PRODUTO ADD CONSTRAINT SEM_X CHECK (DESCRICAO <> 'proibido')");
  banco.Conexao().Confirmar();
  const Tabela antes = TodaATabela(banco.Conexao());
  std::vector<std::pair<std::string, std::string>> lista(20, {"ok", "1"});
  lista[12] = {"proibido", "2"};
  const auto resultado = Converter(Lista(lista));
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_NE(resultado.mensagem.find("\nLinha 21 da planilha."), std::string::npos) << resultado.mensagem;
  EXPECT_EQ(TodaATabela(banco.Conexao()), antes);
  EXPECT_EQ(Copias(copias), 0u);
  EXPECT_FALSE(controlador.UltimaCopia());
  lista[12] = {"permitido", "2"};
  EXPECT_TRUE(Converter(Lista(lista)).sucesso);
  EXPECT_EQ(Copias(copias), 1u);
}

// The check alone: the summary of the run, and nothing touched.
TEST_F(SequenciaTest, VerificarNaoTocaEmNada) {
  Semear(banco.Conexao(), 4);
  const Tabela antes = TodaATabela(banco.Conexao());
  controlador.ListarPlanilhas(Lista({{"a", "1"}, {"b", "abc"}}));
  const ResumoDaConversao resumo = controlador.Verificar(1, std::nullopt);
  EXPECT_EQ(resumo.produtosAtuais, 4);
  EXPECT_EQ(resumo.verificacao.produtos, 2);
  ASSERT_EQ(resumo.verificacao.recusas.size(), 1u);
  EXPECT_EQ(resumo.verificacao.recusas[0].linha, 10);
  EXPECT_EQ(TodaATabela(banco.Conexao()), antes);
  EXPECT_EQ(Copias(copias), 0u);
  EXPECT_EQ(tela.caixas, std::vector<std::string>{});
  EXPECT_FALSE(controlador.TransacaoAberta());
}

// What a run replaced comes back exactly, every column of every row, through the controller: with its
// progress and box, and a copy of what the restore replaces in turn.
void RestaurarDaExatamenteATabela(Controlador& controlador, firebird::Banco& conexao,
                                  ApresentacaoGravada& tela, const std::string& lista) {
  Semear(conexao, 6);
  const Tabela antes = TodaATabela(conexao);
  controlador.ListarPlanilhas(lista);
  ASSERT_TRUE(controlador.Converter(1, std::nullopt).sucesso);
  const Tabela convertida = TodaATabela(conexao);
  ASSERT_NE(convertida, antes);
  const auto copiasAntes = controlador.CopiasDoBanco();
  ASSERT_EQ(copiasAntes.size(), 1u);
  EXPECT_EQ(copiasAntes[0].produtos, 6);
  tela.caixas.clear();
  tela.statusVistos.clear();

  const auto resultado = controlador.Restaurar(copiasAntes[0].arquivo);
  ASSERT_TRUE(resultado.sucesso) << resultado.mensagem;
  EXPECT_EQ(resultado.produtos, 6);
  EXPECT_EQ(TodaATabela(conexao), antes);
  EXPECT_EQ(tela.caixas,
            std::vector<std::string>{"Informacao: " + Win1252("Produtos restaurados com sucesso!") + "\r" +
                                     Win1252("Produtos restaurados: 6")});
  EXPECT_NE(std::find(tela.statusVistos.begin(), tela.statusVistos.end(), "Restaurando Produto 6 de 6"),
            tela.statusVistos.end());
  EXPECT_EQ(tela.fase, "");
  // The restore's own copy holds the converted products, and brings them back in turn.
  const auto depois = controlador.CopiasDoBanco();
  ASSERT_EQ(depois.size(), 2u);
  EXPECT_EQ(depois[0].produtos, static_cast<int64_t>(convertida.size()));
  ASSERT_TRUE(controlador.Restaurar(depois[0].arquivo).sucesso);
  EXPECT_EQ(TodaATabela(conexao), convertida);
}

TEST_F(SequenciaTest, RestaurarDevolveATabelaExata) {
  RestaurarDaExatamenteATabela(controlador, banco.Conexao(), tela, Lista(kSete));
}

TEST(SequenciaServidorTest, RestaurarDevolveATabelaExata) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string nome = servidor.host + ":" + pasta + "/loja.fdb";
  test::CriarBanco(nome, "SYSDBA", servidor.senha, test::LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  firebird::Banco conexao;
  conexao.DefinirNome(nome);
  conexao.DefinirSenha(servidor.senha);
  conexao.Conectar();
  const std::string local = test::NovaPasta("sequencia");
  ApresentacaoGravada tela;
  {
    Controlador controlador(tela);
    controlador.DefinirDiretorioDeCopias(local + "/copias");
    controlador.dbVentora().DefinirSenha(servidor.senha);
    controlador.AbrirBanco(nome);
    RestaurarDaExatamenteATabela(controlador, conexao, tela,
                                 test::GravarListaDeProdutos(local + "/lista.csv", kSete));
  }
  conexao.Desconectar();
  fs::remove_all(local);
  fs::remove_all(pasta);
}

// Another database's copy is refused unless told, before anything is deleted; a file that is no copy too.
TEST_F(SequenciaTest, RestaurarRecusaAntesDeApagar) {
  Semear(banco.Conexao(), 2);
  const Tabela antes = TodaATabela(banco.Conexao());
  const auto naoECopia = controlador.Restaurar(Lista({{"a", "1"}}));
  EXPECT_FALSE(naoECopia.sucesso);
  EXPECT_EQ(naoECopia.mensagem.rfind(Win1252("Houve um erro ao restaurar a cópia. Motivo: \rO arquivo "), 0),
            0u)
      << naoECopia.mensagem;
  EXPECT_EQ(TodaATabela(banco.Conexao()), antes);
  EXPECT_EQ(Copias(copias), 0u);

  BancoDeTeste outro;
  Semear(outro.Conexao(), 1);
  Controlador doOutro(tela);
  doOutro.DefinirDiretorioDeCopias(copias);
  doOutro.AbrirBanco(outro.Caminho());
  doOutro.ListarPlanilhas(Lista({{"a", "1"}}));
  ASSERT_TRUE(doOutro.Converter(1, std::nullopt).sucesso);
  ASSERT_EQ(doOutro.CopiasDoBanco().size(), 1u);
  EXPECT_EQ(controlador.CopiasDoBanco().size(), 0u);
  const fs::path copia = doOutro.CopiasDoBanco()[0].arquivo;
  const auto recusada = controlador.Restaurar(copia);
  EXPECT_FALSE(recusada.sucesso);
  EXPECT_NE(recusada.mensagem.find("use --outro-banco"), std::string::npos) << recusada.mensagem;
  EXPECT_EQ(TodaATabela(banco.Conexao()), antes);
  const auto aceita = controlador.Restaurar(copia, true);
  ASSERT_TRUE(aceita.sucesso) << aceita.mensagem;
  EXPECT_EQ(TodaATabela(banco.Conexao()).size(), 1u);
}

// A workbook of worksheets named `abas`, each with eight heading rows and one product, its description
// the worksheet's name followed by `marca`.
void GravarPasta(const std::string& caminho, const std::vector<std::string>& abas, const std::string& marca) {
  lxw_workbook* livro = workbook_new(caminho.c_str());
  for (const std::string& nome : abas) {
    lxw_worksheet* aba = workbook_add_worksheet(livro, nome.c_str());
    for (int linha = 0; linha < 8; ++linha) worksheet_write_string(aba, linha, 0, "Cabecalho", nullptr);
    worksheet_write_string(aba, 8, 2, (nome + marca).c_str(), nullptr);
    worksheet_write_number(aba, 8, 5, 2.5, nullptr);
  }
  ASSERT_EQ(workbook_close(livro), LXW_NO_ERROR);
}

// The workbook is read as it is when the run starts: changed since it was chosen, it is opened anew and
// the chosen worksheet found by its name; a name gone is warned of before anything is read or deleted.
TEST_F(SequenciaTest, PastaMudadaLidaDeNovo) {
  Semear(banco.Conexao(), 2);
  const std::string pasta = banco.Pasta() + "/lista.xlsx";
  GravarPasta(pasta, {"Produtos", "Outra"}, " 1");
  ASSERT_EQ(controlador.ListarPlanilhas(pasta), (std::vector<std::string>{"Produtos", "Outra"}));
  // The chosen worksheet moved and its rows changed.
  GravarPasta(pasta, {"Nova", "Outra", "Produtos"}, " mais longa 2");
  ASSERT_TRUE(controlador.Converter(1, std::nullopt).sucesso) << tela.caixas.back();
  auto linhas = banco.Conexao().Consultar("SELECT DESCRICAO FROM PRODUTO");
  banco.Conexao().Confirmar();
  EXPECT_EQ(linhas, (Tabela{{"Produtos mais longa 2"}}));

  // Gone: a warning, and the table as it was.
  const Tabela antes = TodaATabela(banco.Conexao());
  GravarPasta(pasta, {"Renomeada"}, " 3");
  tela.caixas.clear();
  const auto resultado = controlador.Converter(3, std::nullopt);
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_EQ(tela.caixas,
            std::vector<std::string>{"Alerta: " + Win1252("A planilha mudou desde que foi escolhida e "
                                                          "não tem mais a aba 'Produtos'. Escolha a "
                                                          "planilha e a aba de novo.")});
  EXPECT_EQ(TodaATabela(banco.Conexao()), antes);
  EXPECT_FALSE(controlador.EmExecucao());
}

TEST(SequenciaSemBancoTest, RestaurarSemBancoDizQueFalta) {
  ApresentacaoGravada tela;
  Controlador controlador(tela);
  EXPECT_TRUE(controlador.CopiasDoBanco().empty());
  const auto resultado = controlador.Restaurar("/nao/existe.sql.gz");
  EXPECT_FALSE(resultado.sucesso);
  ASSERT_EQ(tela.caixas.size(), 1u);
  EXPECT_NE(tela.caixas[0].find(Win1252("Nenhum banco de dados está conectado")), std::string::npos);
}

// The second guard after the window's warning: without a database, a run reads nothing and says
// what to choose. With a script as its destination it needs none.
TEST(SequenciaSemBancoTest, ConverterSemBancoAvisaAntesDeLer) {
  BancoDeTeste pasta;
  ApresentacaoGravada tela;
  Controlador controlador(tela);
  const std::string lista = test::GravarListaDeProdutos(pasta.Pasta() + "/lista.csv", {{"A", "1"}});
  controlador.ListarPlanilhas(lista);
  fs::remove(lista);  // a reading would fail now
  const auto resultado = controlador.Converter(1, std::nullopt);
  EXPECT_FALSE(resultado.sucesso);
  EXPECT_EQ(resultado.mensagem, "Favor escolher o banco de dados do Ventora!");
  EXPECT_EQ(tela.caixas, std::vector<std::string>{"Alerta: Favor escolher o banco de dados do Ventora!"});
  EXPECT_TRUE(tela.statusVistos.empty());
  EXPECT_EQ(tela.fase, "...");

  test::GravarListaDeProdutos(lista, {{"A", "1"}});
  controlador.ListarPlanilhas(lista);
  controlador.GravarEmScript(pasta.Pasta() + "/s.sql");
  EXPECT_TRUE(controlador.Converter(1, std::nullopt).sucesso);
}

}  // namespace
}  // namespace caldoria
