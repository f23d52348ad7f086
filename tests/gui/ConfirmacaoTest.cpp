#include "controller/Controlador.h"
#include "gui/JanelaDeTeste.h"
#include "support/ApresentacaoGravada.h"

namespace caldoria::test {
namespace {

using Tipo = window::Dialogos::Tipo;

class ConfirmacaoTest : public JanelaTest {
 protected:
  // What the controller says of the run the window is about to make: the text the window asks with,
  // as it is.
  QString TextoDoControlador() {
    ApresentacaoGravada tela;
    Controlador outro(tela);
    outro.AbrirBanco(banco.Caminho());
    outro.ListarPlanilhas(Texto("Caminho").toStdString());
    return window::NaTela(TextoDaConfirmacao(outro.Verificar(
        Achar<QComboBox>("MostraPlanilha")->currentIndex() + 1, Texto("NumLinha").toStdString())));
  }
  bool Ocioso() {
    return !janela->EmExecucao() && Achar("btOK")->isEnabled() && Achar("btRestaurar")->isEnabled();
  }
};

// Before anything is deleted the window asks, with the controller's text: which database and sheet,
// what the table holds and what the sheet gives, the first five products and the last. Cancelar
// leaves the table and the copies as they were; Substituir runs, and its box tells how many.
TEST_F(ConfirmacaoTest, PerguntaAntesDeApagar) {
  Semear({"000007", "000008"});
  Preparar(Lista(Itens(7)));
  Converter();  // a first run: a copy kept, the table replaced
  dialogos.caixas.clear();
  Preparar(Lista({{"Arroz", "10"},
                  {"Feijão", "8,5"},
                  {"Sal", "2"},
                  {"Açúcar", "4"},
                  {"Café", "12"},
                  {"Leite", "5"},
                  {"Óleo", "9"}},
                 "nova.csv"));
  dialogos.perguntas.clear();
  const auto tabela = Foto(banco.Conexao());
  const auto copias = Copias();
  ASSERT_EQ(copias.size(), 1u);
  const QString esperado = TextoDoControlador();

  bool ocupadaNaPergunta = false;
  dialogos.aoPerguntar = [&](const DialogosRespondidos::Pergunta&) { ocupadaNaPergunta = !Ocioso(); };
  Converter(false);
  ASSERT_EQ(dialogos.perguntas.size(), 1u);
  const auto& pergunta = dialogos.perguntas[0];
  EXPECT_EQ(pergunta.titulo, Q("Confirmação"));
  EXPECT_EQ(pergunta.sim, Q("&Substituir"));
  EXPECT_EQ(pergunta.nao, Q("Cancelar"));
  EXPECT_EQ(pergunta.texto, esperado);
  for (const char* parte : {"nova", "000001", "Arroz", "000005", "Café", "000007", "Óleo"})
    EXPECT_TRUE(pergunta.texto.contains(Q(parte))) << parte << "\n" << pergunta.texto.toStdString();
  EXPECT_TRUE(pergunta.texto.contains(QString::fromStdString(banco.Caminho())));
  EXPECT_FALSE(pergunta.texto.contains(Q("Leite")));  // the sixth is neither the first five nor the last
  EXPECT_TRUE(ocupadaNaPergunta);
  EXPECT_TRUE(dialogos.caixas.empty());
  EXPECT_EQ(Foto(banco.Conexao()), tabela);
  EXPECT_EQ(Copias(), copias);
  EXPECT_TRUE(Ocioso());
  EXPECT_EQ(Foco(), Q("btOK"));

  Converter(true);
  ASSERT_EQ(dialogos.perguntas.size(), 2u);
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Informacao);
  // The controller's text as it is, which tells how many.
  EXPECT_EQ(dialogos.caixas[0].texto, window::NaTela(MensagemSucessoConversao(7, true)));
  EXPECT_TRUE(dialogos.caixas[0].texto.contains(Q("\r7 produtos gravados.")))
      << dialogos.caixas[0].texto.toStdString();
  EXPECT_EQ(Produtos(banco.Conexao()).back(), (firebird::Banco::Linha{"000007", "\xD3leo"}));
  EXPECT_EQ(Copias().size(), 2u);
  // The window reads its settings and writes none but the database it connected to.
  EXPECT_EQ(configuracoes.allKeys(), QStringList{"banco/caminho"});
}

// Each slip an operator makes gets its warning in the question, in words of the shop.
TEST_F(ConfirmacaoTest, CadaDeslizeTemSeuAviso) {
  // The three warnings, each known by a part of its own.
  const char* const kSemProduto = "a planilha não dá nenhum produto";
  const char* const kSemDescricao = "sem descrição (coluna C vazia)";
  const char* const kEmBranco = "ficariam em branco";
  struct Deslize {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> produtos;
    int linhasAMais;                  // typed past the sheet's last used row
    std::vector<const char*> marcas;  // the warnings it gets
    const char* aviso;                // the words of the first
  };
  const Deslize deslizes[] = {
      {"nenhum produto",
       {},
       0,
       {kSemProduto},
       "Atenção: a planilha não dá nenhum produto: todos os produtos do banco serão apagados e nenhum será "
       "gravado."},
      {"descrições vazias",
       {{"", "1"}, {"Bom", "2"}, {"", "3"}},
       0,
       {kSemDescricao},
       "Atenção: 2 produtos ficarão sem descrição (coluna C vazia)."},
      // Blank products have no description either.
      {"linha além da última",
       Itens(3),
       4,
       {kEmBranco, kSemDescricao},
       "a última linha escolhida (15) passa 4 linhas da última linha usada da planilha (11): 4 produtos "
       "ficariam em branco."},
      {"nenhum deslize", Itens(3), 0, {}, ""},
  };
  Semear({"000001"});
  int n = 0;
  for (const Deslize& d : deslizes) {
    SCOPED_TRACE(d.nome);
    Preparar(Lista(d.produtos, "lista" + std::to_string(++n) + ".csv"));
    auto* numLinha = Achar<QLineEdit>("NumLinha");
    numLinha->setText(QString::number(numLinha->text().toInt() + d.linhasAMais));
    const QString esperado = TextoDoControlador();
    dialogos.perguntas.clear();
    Converter(false);
    ASSERT_EQ(dialogos.perguntas.size(), 1u);
    const QString& texto = dialogos.perguntas[0].texto;
    EXPECT_EQ(texto, esperado);
    EXPECT_TRUE(texto.contains(Q(d.aviso))) << texto.toStdString();
    for (const char* marca : {kSemProduto, kSemDescricao, kEmBranco})
      EXPECT_EQ(texto.contains(Q(marca)), std::count(d.marcas.begin(), d.marcas.end(), marca) == 1)
          << marca << "\n"
          << texto.toStdString();
    EXPECT_TRUE(dialogos.caixas.empty());
    EXPECT_EQ(Produtos(banco.Conexao()), (std::vector<firebird::Banco::Linha>{{"000001", "antigo"}}));
  }
}

// A shop that converts unattended turns the question off; the run goes on without it.
TEST_F(ConfirmacaoTest, DesligadaNaoPergunta) {
  configuracoes.setValue("conversao/confirmar", false);
  Semear({"000001", "000002"});
  Preparar(Lista(Itens(3)));
  Converter();
  EXPECT_TRUE(dialogos.perguntas.empty());
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_TRUE(dialogos.caixas[0].texto.startsWith(Q("Conversão concluída com sucesso!")));
  EXPECT_EQ(Produtos(banco.Conexao()).size(), 3u);
  configuracoes.setValue("conversao/confirmar", true);
  Converter(false);
  EXPECT_EQ(dialogos.perguntas.size(), 1u);
}

}  // namespace
}  // namespace caldoria::test
