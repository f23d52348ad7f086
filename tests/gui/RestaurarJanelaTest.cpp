#include <QTimer>

#include "gui/JanelaDeTeste.h"
#include "platform/text/Windows1252.h"
#include "support/CriarBanco.h"
#include "support/ServidorDeTeste.h"

namespace caldoria::test {
namespace {

using Tipo = window::Dialogos::Tipo;
using Caixa = DialogosRespondidos::Caixa;
using V = std::optional<std::string>;

// A shop's products as the Ventora system left them: columns the tool never writes, NULLs, texts
// with quotes, accents and line breaks, doubles no short text holds.
void SemearLoja(firebird::Banco& conexao) {
  const std::string insert =
      "INSERT INTO PRODUTO (CODPROD, TIPOPROD, ATIVO, REFERENCIA, DESCRICAO, DESCRICAO2, OBSERVACAO, "
      "CODGRUPO, PRECO, PRECO2, PESO, ESTMINIMO, DT_CADASTRO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  const std::vector<std::vector<V>> linhas = {
      {"000001", "P", "S", "REF-1  ", Win1252("Açúcar cristal 'União' 5 kg"), V{}, "linha 1\r\nlinha 2",
       "010", "0.1", "0.30000000000000004", "5e-324", "-0", "2024-02-29"},
      {"000002", V{}, "N", V{}, Win1252("Café; torrado -- moído"), "", V{}, V{}, "1.7976931348623157e308",
       V{}, "123456789.12345679", "3", V{}},
      {"000107", "S", V{}, "", "   ", V{}, std::string(1000, 'x'), "999", "12.5", "0", V{}, V{},
       "1900-01-01"},
  };
  for (const auto& linha : linhas) conexao.ExecutarExato(insert, linha);
  conexao.Confirmar();
}

class RestaurarJanelaTest : public JanelaTest {
 protected:
  // "Restaurar…" clicked, the list answered with `copia` (nothing: Cancelar) and the question with
  // `confirmar`; answers not asked for are dropped.
  void Restaurar(std::optional<int> copia, bool confirmar = true) {
    dialogos.copias = {copia};
    dialogos.confirmacoes = {confirmar};
    Clicar("btRestaurar");
    dialogos.copias.clear();
    dialogos.confirmacoes.clear();
  }
  // A wrong run over the shop's products: the copy of them is the newest.
  void ConversaoErrada(const std::string& banco, int produtos) {
    EscolherBanco(banco);
    EscolherPlanilha(Lista(Itens(produtos), "errada.csv"));
    Converter();
    ASSERT_EQ(dialogos.caixas.size(), 1u);
    ASSERT_EQ(dialogos.caixas[0].tipo, Tipo::Informacao) << dialogos.caixas[0].texto.toStdString();
    dialogos.caixas.clear();
    dialogos.perguntas.clear();
  }
  void EsperarRestauracao(firebird::Banco& conexao, const std::vector<std::string>& loja,
                          const QString& nome);
};

// The copy's list, newest first, then a question like the run's, then every column of every row back,
// with one box that tells how many; what the restore replaced is kept too, and can be put back.
void RestaurarJanelaTest::EsperarRestauracao(firebird::Banco& conexao, const std::vector<std::string>& loja,
                                             const QString& nome) {
  ASSERT_NE(Foto(conexao), loja);
  Restaurar(0);
  ASSERT_EQ(dialogos.listasDeCopias.size(), 1u);
  ASSERT_EQ(dialogos.listasDeCopias[0].size(), 1);
  EXPECT_TRUE(dialogos.listasDeCopias[0][0].endsWith(Q("3 produtos")))
      << dialogos.listasDeCopias[0][0].toStdString();
  ASSERT_EQ(dialogos.perguntas.size(), 1u);
  const auto& pergunta = dialogos.perguntas[0];
  EXPECT_EQ(pergunta.titulo, Q("Confirmação"));
  EXPECT_EQ(pergunta.sim, Q("&Restaurar"));
  EXPECT_EQ(pergunta.nao, Q("Cancelar"));
  for (const QString& parte : {nome, dialogos.listasDeCopias[0][0].section(Q("   "), 0, 0), Q("(3 produtos)"),
                               Q("A tabela tem agora 4 produtos")})
    EXPECT_TRUE(pergunta.texto.contains(parte)) << parte.toStdString() << "\n"
                                                << pergunta.texto.toStdString();

  EXPECT_EQ(Foto(conexao), loja);
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Informacao);
  EXPECT_TRUE(dialogos.caixas[0].texto.startsWith(Q("Produtos restaurados com sucesso!")))
      << dialogos.caixas[0].texto.toStdString();
  EXPECT_TRUE(dialogos.caixas[0].texto.contains(Q("restaurados: 3")))
      << dialogos.caixas[0].texto.toStdString();
  EXPECT_TRUE(Achar("btOK")->isEnabled());
  EXPECT_TRUE(Achar("btRestaurar")->isEnabled());

  // The wrong run's products were kept by the restore: the list now holds both, newest first.
  Restaurar(std::nullopt);
  ASSERT_EQ(dialogos.listasDeCopias.size(), 2u);
  ASSERT_EQ(dialogos.listasDeCopias[1].size(), 2);
  EXPECT_TRUE(dialogos.listasDeCopias[1][0].endsWith(Q("4 produtos")));
  EXPECT_TRUE(dialogos.listasDeCopias[1][1].endsWith(Q("3 produtos")));
  EXPECT_EQ(dialogos.perguntas.size(), 1u);
  EXPECT_EQ(Foto(conexao), loja);
}

// A wrong run undone from the window gives the table back exactly.
TEST_F(RestaurarJanelaTest, ConversaoErradaDesfeitaPelaJanela) {
  SemearLoja(banco.Conexao());
  const auto loja = Foto(banco.Conexao());
  ConversaoErrada(banco.Caminho(), 4);
  EsperarRestauracao(banco.Conexao(), loja, QString::fromStdString(banco.Caminho()));
}

// Cancelled at the list or at the question, nothing changes and nothing is kept.
TEST_F(RestaurarJanelaTest, CancelarNaoMudaNada) {
  SemearLoja(banco.Conexao());
  ConversaoErrada(banco.Caminho(), 4);
  const auto tabela = Foto(banco.Conexao());
  const auto copias = Copias();
  Restaurar(std::nullopt);
  Restaurar(0, false);
  EXPECT_EQ(dialogos.listasDeCopias.size(), 2u);
  EXPECT_EQ(dialogos.perguntas.size(), 1u);
  EXPECT_TRUE(dialogos.caixas.empty());
  EXPECT_EQ(Foto(banco.Conexao()), tabela);
  EXPECT_EQ(Copias(), copias);
}

// With the copies turned off the kept ones are still listed and restored, and the restore keeps none.
TEST_F(RestaurarJanelaTest, CopiasDesligadasRestauraSemGuardar) {
  SemearLoja(banco.Conexao());
  const auto loja = Foto(banco.Conexao());
  ConversaoErrada(banco.Caminho(), 4);
  configuracoes.setValue("copias/guardar", false);
  Converter();  // a run that keeps nothing
  dialogos.caixas.clear();
  dialogos.perguntas.clear();
  Restaurar(0);
  ASSERT_EQ(dialogos.perguntas.size(), 1u);
  EXPECT_TRUE(dialogos.perguntas[0].texto.contains(Q("nenhuma cópia deles será guardada")))
      << dialogos.perguntas[0].texto.toStdString();
  EXPECT_EQ(Foto(banco.Conexao()), loja);
  EXPECT_EQ(Copias().size(), 1u);
}

// A copy altered since it was kept is refused before anything is deleted, in one error box.
TEST_F(RestaurarJanelaTest, CopiaAlteradaRecusadaNumaCaixa) {
  SemearLoja(banco.Conexao());
  ConversaoErrada(banco.Caminho(), 4);
  const auto tabela = Foto(banco.Conexao());
  const auto copias = Copias();
  ASSERT_EQ(copias.size(), 1u);
  const std::string copia = banco.Pasta() + "/dados/conversor-caldoria/copias/" + copias[0].first;
  std::filesystem::resize_file(copia, copias[0].second - 9);
  Restaurar(0);
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Erro);
  EXPECT_TRUE(dialogos.caixas[0].texto.startsWith(Q("Houve um erro ao restaurar a cópia.")))
      << dialogos.caixas[0].texto.toStdString();
  EXPECT_EQ(Foto(banco.Conexao()), tabela);
  EXPECT_EQ(Copias().size(), 1u);
  EXPECT_TRUE(Achar("btRestaurar")->isEnabled());
  EXPECT_FALSE(janela->EmExecucao());
}

// Without a database, or without a copy of it, the window says so and asks nothing.
TEST_F(RestaurarJanelaTest, SemBancoOuSemCopiasDizPorQue) {
  Clicar("btRestaurar");
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0], (Caixa{Tipo::Alerta, Q("Favor escolher o banco de dados do Ventora!")}));
  EXPECT_EQ(Foco(), Q("btAbrirVentora"));
  EscolherBanco(banco.Caminho());
  Clicar("btRestaurar");
  ASSERT_EQ(dialogos.caixas.size(), 2u);
  EXPECT_EQ(dialogos.caixas[1].tipo, Tipo::Alerta);
  EXPECT_TRUE(dialogos.caixas[1].texto.startsWith(Q("Não há cópias deste banco de dados para restaurar.")))
      << dialogos.caixas[1].texto.toStdString();
  EXPECT_TRUE(dialogos.listasDeCopias.empty());
  EXPECT_TRUE(dialogos.perguntas.empty());
}

// Esc, "Sair" and the close button do nothing while a copy goes back, and the controls wait.
TEST_F(RestaurarJanelaTest, JanelaNaoFechaDuranteARestauracao) {
  AbrirJanela(std::chrono::milliseconds(0));
  for (int i = 0; i < 60; ++i)
    banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('" +
                             std::to_string(900000 + i) + "', 'antigo')");
  banco.Conexao().Confirmar();
  const auto loja = Foto(banco.Conexao());
  ConversaoErrada(banco.Caminho(), 2);
  int tentativas = 0;
  bool controlesLivres = false;
  QTimer tentar;
  QObject::connect(&tentar, &QTimer::timeout, [&] {
    if (!janela->EmExecucao()) return;
    ++tentativas;
    controlesLivres = controlesLivres || Achar("btOK")->isEnabled() || Achar("btRestaurar")->isEnabled();
    QTest::keyClick(Achar("NumLinha"), Qt::Key_Escape);
    Clicar("btSair");
    janela->close();
  });
  tentar.start(0);
  Pintura pintura(janela.get());
  Restaurar(0);
  tentar.stop();
  // The restore's own phase and count, in the window's controls.
  const Quadro meio{Q("Restaurando Produtos, Aguarde!"), Q("Restaurando Produto 30 de 60"), Q("48%"), true};
  EXPECT_NE(std::find(pintura.quadros.begin(), pintura.quadros.end(), meio), pintura.quadros.end());
  EXPECT_EQ(pintura.Agora(), (Quadro{"", "", "0%", false}));
  EXPECT_GT(tentativas, 10);
  EXPECT_FALSE(controlesLivres);
  EXPECT_TRUE(janela->isVisible());
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_TRUE(dialogos.caixas[0].texto.startsWith(Q("Produtos restaurados com sucesso!")));
  EXPECT_EQ(Foto(banco.Conexao()), loja);
  QTest::keyClick(Achar("NumLinha"), Qt::Key_Escape);
  EXPECT_FALSE(janela->isVisible());
}

// The same way back for a database on a server, named in the database box as host:path.
class ServidorRestaurarTest : public RestaurarJanelaTest {
 protected:
  void SetUp() override {
    RestaurarJanelaTest::SetUp();
    CALDORIA_EXIGIR_SERVIDOR(encontrado);
    servidor_ = encontrado;
    pasta_ = servidor_.NovaPasta();
    nome_ = servidor_.Prefixo() + pasta_ + "/loja.fdb";
    CriarBanco(nome_, "SYSDBA", servidor_.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
    unsetenv("ISC_PASSWORD");  // the window asks for it
    conexao_.emplace();
    conexao_->DefinirNome(nome_);
    conexao_->DefinirSenha(servidor_.senha);
    conexao_->Conectar();
  }
  void TearDown() override {
    conexao_.reset();
    RestaurarJanelaTest::TearDown();
    std::error_code ignorado;
    if (!pasta_.empty()) std::filesystem::remove_all(pasta_, ignorado);
  }

  ServidorDeTeste servidor_;
  std::string pasta_, nome_;
  std::optional<firebird::Banco> conexao_;
};

TEST_F(ServidorRestaurarTest, ConversaoErradaDesfeitaPelaJanela) {
  SemearLoja(*conexao_);
  const auto loja = Foto(*conexao_);
  dialogos.senhas = {QString::fromStdString(servidor_.senha)};
  ConversaoErrada(nome_, 4);
  EsperarRestauracao(*conexao_, loja, QString::fromStdString(nome_));
}

}  // namespace
}  // namespace caldoria::test
