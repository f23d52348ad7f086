#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodEvent>
#include <cmath>
#include <filesystem>
#include <map>

#include "app/window/CaixaDeCaminho.h"
#include "gui/JanelaDeTeste.h"

namespace caldoria::test {
namespace {

using Tipo = window::Dialogos::Tipo;

// WCAG's relative luminance of a colour, and the contrast ratio of two.
double Luminancia(QRgb cor) {
  auto canal = [](int valor) {
    const double c = valor / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * canal(qRed(cor)) + 0.7152 * canal(qGreen(cor)) + 0.0722 * canal(qBlue(cor));
}
double Contraste(QRgb a, QRgb b) {
  const double la = Luminancia(a), lb = Luminancia(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a box's text to its background, from its pixels as painted: the background is the
// commonest colour inside the frame, the text the colour farthest from it.
double ContrasteDoTexto(QWidget* caixa) {
  const QImage imagem = caixa->grab().toImage();
  const QRect dentro = imagem.rect().adjusted(3, 3, -3, -3);
  std::map<QRgb, int> vezes;
  for (int y = dentro.top(); y <= dentro.bottom(); ++y)
    for (int x = dentro.left(); x <= dentro.right(); ++x) ++vezes[imagem.pixel(x, y) | 0xFF000000u];
  const QRgb fundo = std::max_element(vezes.begin(), vezes.end(), [](auto& a, auto& b) {
                       return a.second < b.second;
                     })->first;
  double maior = 1;
  for (const auto& [cor, n] : vezes) maior = std::max(maior, Contraste(cor, fundo));
  return maior;
}

class ControlesTest : public JanelaTest {};

// The two paths are read in normal text (WCAG's 4.5:1 at least), a long one shortened in the middle
// while the box has not the focus, its whole text in the tooltip and in the box itself.
TEST_F(ControlesTest, CaminhosLegiveis) {
  namespace fs = std::filesystem;
  std::string pasta = "planilhas";
  for (int i = 0; i < 6; ++i) pasta += "/uma pasta de nome bem comprido " + std::to_string(i);
  fs::create_directories(banco.Pasta() + "/" + pasta);
  const std::string lista = Lista({{"A", "1"}}, pasta + "/lista de produtos.csv");
  EscolherBanco(banco.Caminho());
  EscolherPlanilha(lista);
  Achar("NumLinha")->setFocus();
  for (const char* nome : {"CaminhoVentora", "Caminho"}) {
    SCOPED_TRACE(nome);
    auto* caixa = Achar<QLineEdit>(nome);
    EXPECT_TRUE(caixa->isEnabled());
    EXPECT_GE(ContrasteDoTexto(caixa), 4.5);
    EXPECT_EQ(caixa->toolTip(), caixa->text());
  }
  EXPECT_FALSE(Achar<QLineEdit>("CaminhoVentora")->isReadOnly());
  EXPECT_TRUE(Achar<QLineEdit>("Caminho")->isReadOnly());

  auto* caixa = Achar<window::CaixaDeCaminho>("Caminho");
  EXPECT_EQ(Texto("Caminho"), QString::fromStdString(lista));
  const QString mostrado = caixa->TextoMostrado();
  EXPECT_LT(caixa->fontMetrics().horizontalAdvance(mostrado), caixa->width());
  EXPECT_TRUE(mostrado.startsWith(QString::fromStdString(banco.Pasta()).left(4))) << mostrado.toStdString();
  EXPECT_TRUE(mostrado.endsWith(Q("/lista de produtos.csv"))) << mostrado.toStdString();
  EXPECT_TRUE(mostrado.contains(QChar(0x2026))) << mostrado.toStdString();
  EXPECT_EQ(Achar<window::CaixaDeCaminho>("CaminhoVentora")->TextoMostrado(), Texto("CaminhoVentora"));
  caixa->setFocus();
  EXPECT_EQ(caixa->TextoMostrado(), caixa->text());  // the whole path, to scroll through and copy
}

// Enter, the main one or the keypad's, presses the button that has the focus.
TEST_F(ControlesTest, EnterApertaOBotaoComOFoco) {
  for (const auto& [tecla, modificador] :
       {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
    SCOPED_TRACE(tecla);
    dialogos = {};
    auto apertar = [&](const char* botao) {
      Achar(botao)->setFocus();
      QTest::keyClick(Achar(botao), tecla, modificador);
    };
    dialogos.arquivos = {QString(), QString()};
    apertar("btAbrirVentora");
    apertar("Btabrir");
    ASSERT_EQ(dialogos.filtros.size(), 2u);
    EXPECT_TRUE(dialogos.filtros[0].startsWith(Q("Banco Firebird")));
    EXPECT_TRUE(dialogos.filtros[1].startsWith(Q("Planilha do MS Excel")));
    apertar("btOK");
    apertar("btRestaurar");
    ASSERT_EQ(dialogos.caixas.size(), 2u);
    EXPECT_TRUE(dialogos.caixas[0].texto.startsWith(Q("Favor informar o numero da linha")));
    EXPECT_EQ(dialogos.caixas[1].texto, Q("Favor escolher o banco de dados do Ventora!"));
    apertar("btSair");
    EXPECT_FALSE(janela->isVisible());
    AbrirJanela();
  }
}

// The row number holds digits alone, whatever comes in: typed keys with or without Alt and Ctrl,
// letters and digits of other scripts, an input method's text, a paste.
TEST_F(ControlesTest, NumLinhaSoComDigitos) {
  auto* numLinha = Achar<QLineEdit>("NumLinha");
  numLinha->setFocus();
  QTest::keyClicks(numLinha, Q("1a 2-+,.b3"));
  for (const auto& [texto, modificadores] :
       {std::pair{Q("é"), Qt::KeyboardModifiers(Qt::NoModifier)},
        std::pair{Q("٣"), Qt::KeyboardModifiers(Qt::NoModifier)},  // a digit of another script
        std::pair{Q("x"), Qt::KeyboardModifiers(Qt::AltModifier)},
        std::pair{Q("q"), Qt::KeyboardModifiers(Qt::ControlModifier)},
        std::pair{Q("@"), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)}}) {  // AltGr
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_unknown, modificadores, texto);
    QApplication::sendEvent(numLinha, &tecla);
  }
  QTest::keyClick(numLinha, Qt::Key_W, Qt::AltModifier);
  QInputMethodEvent composto;  // what an input method commits
  composto.setCommitString(Q("b٤"));
  QApplication::sendEvent(numLinha, &composto);
  QTest::keyClick(numLinha, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(numLinha->text(), Q("123"));
  QTest::keyClick(numLinha, Qt::Key_Backspace);
  EXPECT_EQ(numLinha->text(), Q("12"));
  QTest::keyClick(numLinha, Qt::Key_Left);
  QTest::keyClick(numLinha, Qt::Key_Delete);
  EXPECT_EQ(numLinha->text(), Q("1"));
  QApplication::clipboard()->setText(Q("x9 8,5"));
  QTest::keyClick(numLinha, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(numLinha->text(), Q("1985"));
  QTest::keyClick(numLinha, Qt::Key_Home);
  numLinha->insert(Q("a7"));
  EXPECT_EQ(numLinha->text(), Q("71985"));
  EXPECT_EQ(numLinha->cursorPosition(), 1);
}

// Tab walks the controls in the order of the work, and back with Shift+Tab.
TEST_F(ControlesTest, TabSegueOTrabalho) {
  const QStringList ordem = {"CaminhoVentora", "btAbrirVentora", "Btabrir", "MostraPlanilha",
                             "NumLinha",       "chkProdutos",    "btOK",    "btSair",
                             "btRestaurar",    "CaminhoVentora"};
  Achar("CaminhoVentora")->setFocus();
  QStringList percorrida = {Foco()};
  for (int i = 1; i < ordem.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    percorrida << Foco();
  }
  EXPECT_EQ(percorrida, ordem);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(Foco(), Q("btRestaurar"));
}

// A screen reader names each control: by its label, its caption, or a name of its own.
TEST_F(ControlesTest, CadaControleTemNomeAcessivel) {
  const std::pair<const char*, const char*> nomes[] = {
      {"CaminhoVentora", "Caminho do banco Ventora:"},
      {"btAbrirVentora", "Abrir banco de dados"},
      {"Caminho", "Caminho do arquivo a ser convertido:"},
      {"Btabrir", "Abrir planilha"},
      {"MostraPlanilha", "Escolher a planilha:"},
      {"NumLinha", "Informe a linha do último registro da planilha"},
      {"chkProdutos", "Produtos"},
      {"btOK", "Efetuar Conversão"},
      {"btSair", "Sair"},
      {"btRestaurar", "Restaurar…"},
      {"Barra", "Progresso"},
      {"stbStatus", "Situação"},
      {"imgLogo", "Logotipo da Caldoria"},
  };
  for (const auto& [controle, nome] : nomes) {
    QAccessibleInterface* acessivel = QAccessible::queryAccessibleInterface(Achar(controle));
    ASSERT_NE(acessivel, nullptr) << controle;
    EXPECT_EQ(acessivel->text(QAccessible::Name), Q(nome)) << controle;
  }
  for (QWidget* controle : janela->findChildren<QWidget*>()) {
    if (controle->objectName().isEmpty() || controle->focusPolicy() == Qt::NoFocus) continue;
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(controle)->text(QAccessible::Name).isEmpty())
        << controle->objectName().toStdString();
  }
}

}  // namespace
}  // namespace caldoria::test
