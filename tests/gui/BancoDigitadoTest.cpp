#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "gui/JanelaDeTeste.h"

namespace caldoria::test {
namespace {

using Tipo = window::Dialogos::Tipo;
using Caixa = DialogosRespondidos::Caixa;

const Caixa kSucesso{Tipo::Informacao, Q("Conversão concluída com sucesso!")};

class BancoDigitadoTest : public JanelaTest {
 protected:
  QString Guardado() { return configuracoes.value("banco/caminho").toString(); }
  static QString S(const std::string& texto) { return QString::fromStdString(texto); }
};

// A name typed in the box is connected by Enter, or by "Abrir" beside it, with no dialog; a name
// typed and left, or given up with Esc, gives way to the connected database's; "Abrir" with the
// connected name in the box opens the dialog as before.
TEST_F(BancoDigitadoTest, NomeDigitadoConectaComEnterOuAbrir) {
  Digitar("CaminhoVentora", S(banco.Caminho()));
  QTest::keyClick(Achar("CaminhoVentora"), Qt::Key_Return);
  EXPECT_TRUE(dialogos.filtros.empty());
  EXPECT_TRUE(dialogos.caixas.empty());
  EXPECT_EQ(Texto("CaminhoVentora"), S(banco.Caminho()));
  EXPECT_EQ(Guardado(), S(banco.Caminho()));
  EscolherPlanilha(Lista({{"Digitado", "1"}}));
  Converter();
  EXPECT_EQ(Produtos(banco.Conexao()), (std::vector<firebird::Banco::Linha>{{"000001", "Digitado"}}));

  BancoDeTeste outro;
  Digitar("CaminhoVentora", S(outro.Caminho()));
  Clicar("btAbrirVentora");
  EXPECT_EQ(dialogos.filtros.size(), 1u);  // the workbook's only
  EXPECT_EQ(Texto("CaminhoVentora"), S(outro.Caminho()));
  EXPECT_EQ(Guardado(), S(outro.Caminho()));

  Digitar("CaminhoVentora", Q("/outro/banco.fdb"));
  QTest::keyClick(Achar("CaminhoVentora"), Qt::Key_Tab);
  EXPECT_EQ(Foco(), Q("btAbrirVentora"));
  EXPECT_EQ(Texto("CaminhoVentora"), Q("/outro/banco.fdb"));  // "Abrir" would still connect it
  QTest::keyClick(Achar("btAbrirVentora"), Qt::Key_Tab);
  EXPECT_EQ(Texto("CaminhoVentora"), S(outro.Caminho()));

  Digitar("CaminhoVentora", Q("/outro/banco.fdb"));
  QTest::keyClick(Achar("CaminhoVentora"), Qt::Key_Escape);
  EXPECT_EQ(Texto("CaminhoVentora"), S(outro.Caminho()));
  EXPECT_TRUE(janela->isVisible());

  dialogos.arquivos.push_back(QString());  // cancelled
  Clicar("btAbrirVentora");
  EXPECT_EQ(dialogos.filtros.size(), 2u);
  EXPECT_EQ(Texto("CaminhoVentora"), S(outro.Caminho()));

  // A run started by its access key from an edited box names the database it writes to.
  Digitar("CaminhoVentora", Q("/outro/banco.fdb"));
  QString naPergunta;
  dialogos.aoPerguntar = [&](const DialogosRespondidos::Pergunta&) { naPergunta = Texto("CaminhoVentora"); };
  dialogos.confirmacoes = {true};
  // "Efetuar Conversão" pressed without taking the focus, as its access key Alt+E does.
  Achar<QPushButton>("btOK")->click();
  EXPECT_EQ(Foco(), Q("CaminhoVentora"));
  EXPECT_EQ(naPergunta, S(outro.Caminho()));
  EXPECT_EQ(Titulos(dialogos.caixas), (std::vector<Caixa>{kSucesso, kSucesso}));
  EXPECT_EQ(Produtos(outro.Conexao()), (std::vector<firebird::Banco::Linha>{{"000001", "Digitado"}}));
  EXPECT_TRUE(dialogos.senhas.empty());

  // A name from the current folder, spaces around it, is the file's whole path, at the next start too.
  const std::filesystem::path antes = std::filesystem::current_path(), arquivo = banco.Caminho();
  std::filesystem::current_path(arquivo.parent_path());
  Digitar("CaminhoVentora", Q("  ") + S(arquivo.filename().string()) + Q(" "));
  QTest::keyClick(Achar("CaminhoVentora"), Qt::Key_Return);
  std::filesystem::current_path(antes);
  EXPECT_EQ(Texto("CaminhoVentora"), S(banco.Caminho()));
  EXPECT_EQ(Guardado(), S(banco.Caminho()));
  EXPECT_EQ(dialogos.caixas.size(), 2u);
}

// A typed name that cannot be opened is told of as a chosen one is; the box keeps it, selected, for
// the operator to mend it, and once left names no database, since none is connected. The settings
// keep the last database that was connected.
TEST_F(BancoDigitadoTest, NomeDigitadoQueFalhaFicaParaSerCorrigido) {
  EscolherBanco(banco.Caminho());
  const QString falta = S(banco.Pasta() + "/falta.fdb");
  Digitar("CaminhoVentora", falta);
  QTest::keyClick(Achar("CaminhoVentora"), Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  EXPECT_EQ(dialogos.caixas[0].tipo, Tipo::Erro);
  EXPECT_TRUE(dialogos.caixas[0].texto.startsWith(Q("O banco de dados '") + falta + Q("' não existe.")))
      << dialogos.caixas[0].texto.toStdString();
  EXPECT_EQ(Texto("CaminhoVentora"), falta);
  EXPECT_EQ(Foco(), Q("CaminhoVentora"));
  EXPECT_EQ(Achar<QLineEdit>("CaminhoVentora")->selectedText(), falta);
  EXPECT_EQ(Guardado(), S(banco.Caminho()));

  dialogos.arquivos.push_back(QString());  // the workbook's dialog, cancelled
  Clicar("Btabrir");
  EXPECT_TRUE(Texto("CaminhoVentora").isEmpty());

  // A database chosen in the dialog that fails leaves the box empty too.
  EscolherBanco(falta.toStdString());
  EXPECT_EQ(dialogos.caixas.size(), 2u);
  EXPECT_TRUE(Texto("CaminhoVentora").isEmpty());
}

// The database connected last is connected at the next start, over the same settings file, which is
// not written again when it names the same database; a database the start options name wins.
TEST_F(BancoDigitadoTest, UltimoBancoConectadoNaProximaPartida) {
  EscolherBanco(banco.Caminho());
  configuracoes.sync();
  const std::string arquivo = configuracoes.fileName().toStdString();
  struct stat antes {};
  ASSERT_EQ(stat(arquivo.c_str(), &antes), 0);

  AbrirJanela();
  EXPECT_EQ(Texto("CaminhoVentora"), S(banco.Caminho()));
  EXPECT_TRUE(dialogos.caixas.empty());
  EscolherPlanilha(Lista({{"Seguinte", "2"}}));
  Converter();
  EXPECT_EQ(Titulos(dialogos.caixas), std::vector<Caixa>{kSucesso});
  EXPECT_EQ(Produtos(banco.Conexao()), (std::vector<firebird::Banco::Linha>{{"000001", "Seguinte"}}));
  configuracoes.sync();
  struct stat depois {};
  ASSERT_EQ(stat(arquivo.c_str(), &depois), 0);
  EXPECT_EQ(depois.st_mtim.tv_sec, antes.st_mtim.tv_sec);
  EXPECT_EQ(depois.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);

  BancoDeTeste outro;
  configuracoes.setValue("banco/caminho", S(banco.Pasta() + "/falta.fdb"));
  janela = std::make_unique<window::TFPrincipal>(dialogos, configuracoes);
  janela->show();
  janela->AbrirBancoDaPartida(S(outro.Caminho()));
  EXPECT_EQ(Titulos(dialogos.caixas), std::vector<Caixa>{kSucesso});  // no word of the kept one
  EXPECT_EQ(Texto("CaminhoVentora"), S(outro.Caminho()));
  EXPECT_EQ(Guardado(), S(outro.Caminho()));
}

// A kept database that cannot be opened at the start is a warning naming it, saying what to do and
// why (the connection's own message, as choosing it would show); the window starts without one and
// the setting stays, for the next start.
TEST_F(BancoDigitadoTest, UltimoBancoQueFalhaNaPartidaEUmAlerta) {
  const QString falta = S(banco.Pasta() + "/falta.fdb");
  configuracoes.setValue("banco/caminho", falta);
  AbrirJanela();
  ASSERT_EQ(dialogos.caixas.size(), 1u);
  const Caixa alerta = dialogos.caixas[0];
  EXPECT_EQ(alerta.tipo, Tipo::Alerta);
  const QStringList linhas = alerta.texto.split(QLatin1Char('\r'));
  ASSERT_GE(linhas.size(), 3);
  EXPECT_EQ(linhas[0], Q("Não foi possível abrir o banco de dados usado da última vez, ") + falta + Q("."));
  EXPECT_EQ(linhas[1],
            Q("Escolha o banco de dados do Ventora em \"Abrir\" ou digite o nome dele na caixa do banco."));
  EXPECT_TRUE(Texto("CaminhoVentora").isEmpty());
  EXPECT_EQ(Guardado(), falta);

  EscolherBanco(falta.toStdString());
  ASSERT_EQ(dialogos.caixas.size(), 2u);
  EXPECT_EQ(dialogos.caixas[1].tipo, Tipo::Erro);
  EXPECT_EQ(QStringList(linhas.mid(2)).join(QLatin1Char('\r')), dialogos.caixas[1].texto);
}

}  // namespace
}  // namespace caldoria::test
