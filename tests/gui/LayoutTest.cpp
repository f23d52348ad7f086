#include <QCheckBox>
#include <QGroupBox>
#include <QStyleOptionButton>

#include "gui/JanelaDeTeste.h"

namespace caldoria::test {
namespace {

struct Lugar {
  const char* nome;
  int x, y, largura, altura;  // largura 0: a caption sized to its text
};

// Every control at its place, in pixels of the window's client area.
const Lugar kLugares[] = {
    {"pnlCabecalho", 0, 0, 731, 76},    {"imgLogo", 5, 3, 179, 68},
    {"lblTitulo", 225, 13, 0, 0},       {"Label4", 9, 76, 0, 0},
    {"CaminhoVentora", 5, 92, 663, 19}, {"btAbrirVentora", 673, 88, 52, 25},
    {"Label2", 5, 116, 0, 0},           {"Caminho", 5, 132, 548, 19},
    {"Label3", 559, 114, 0, 0},         {"MostraPlanilha", 560, 131, 105, 21},
    {"Btabrir", 673, 128, 52, 25},      {"Label5", 8, 157, 0, 0},
    {"NumLinha", 266, 156, 75, 19},     {"gbxAdicionais", 8, 184, 481, 41},
    {"chkProdutos", 24, 200, 97, 17},   {"btOK", 493, 194, 142, 30},
    {"btSair", 646, 194, 78, 30},       {"lblAguarde", 3, 238, 0, 0},
    {"Barra", 3, 255, 721, 17},         {"stbStatus", 0, 285, 731, 19},
    {"btRestaurar", 615, 23, 110, 30},
};

QRect NaJanela(QWidget* janela, QWidget* controle) {
  return {controle->mapTo(janela, QPoint(0, 0)), controle->size()};
}

TEST_F(JanelaTest, CadaControleNoSeuLugar) {
  EXPECT_EQ(janela->windowTitle(), Q("Conversor Caldoria"));
  EXPECT_EQ(janela->size(), QSize(731, 304));
  EXPECT_EQ(janela->minimumSize(), janela->maximumSize());
  EXPECT_FALSE(janela->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(janela->windowFlags() & Qt::WindowMinimizeButtonHint);
  for (const Lugar& lugar : kLugares) {
    QWidget* controle = Achar(lugar.nome);
    ASSERT_NE(controle, nullptr);
    const QRect onde = NaJanela(janela.get(), controle);
    EXPECT_EQ(onde.topLeft(), QPoint(lugar.x, lugar.y)) << lugar.nome;
    if (lugar.largura > 0) {
      EXPECT_EQ(onde.size(), QSize(lugar.largura, lugar.altura)) << lugar.nome;
    }
  }
}

// Captions are whole with the system font: each label shows its whole text, lies inside the window
// and touches no other control; each button's picture and caption fit inside its border.
TEST_F(JanelaTest, NadaCortadoNemSobreposto) {
  std::vector<QWidget*> controles;
  for (const Lugar& lugar : kLugares)
    if (std::string_view(lugar.nome) != "pnlCabecalho" && std::string_view(lugar.nome) != "gbxAdicionais")
      controles.push_back(Achar(lugar.nome));
  for (QWidget* controle : controles) {
    const QRect onde = NaJanela(janela.get(), controle);
    EXPECT_TRUE(janela->rect().contains(onde)) << controle->objectName().toStdString();
    if (auto* rotulo = qobject_cast<QLabel*>(controle); rotulo && rotulo->pixmap().isNull()) {
      EXPECT_GE(rotulo->width(), rotulo->sizeHint().width()) << rotulo->objectName().toStdString();
      EXPECT_GE(rotulo->height(), rotulo->sizeHint().height()) << rotulo->objectName().toStdString();
    }
    for (QWidget* outro : controles) {
      if (outro == controle || outro->parentWidget() == controle || controle->parentWidget() == outro)
        continue;
      EXPECT_FALSE(onde.intersects(NaJanela(janela.get(), outro)))
          << controle->objectName().toStdString() << " sobre " << outro->objectName().toStdString();
    }
  }
  for (const char* nome : {"btAbrirVentora", "Btabrir", "btOK", "btSair", "btRestaurar"}) {
    auto* botao = Achar<QPushButton>(nome);
    QStyleOptionButton opcao;
    opcao.initFrom(botao);
    opcao.text = botao->text();
    opcao.icon = botao->icon();
    opcao.iconSize = botao->iconSize();
    const QRect conteudo = botao->style()->subElementRect(QStyle::SE_PushButtonContents, &opcao, botao);
    const int texto = botao->fontMetrics().horizontalAdvance(QString(botao->text()).remove(QLatin1Char('&')));
    EXPECT_LE(botao->iconSize().width() + 4 + texto, conteudo.width()) << nome;
    EXPECT_FALSE(botao->icon().isNull()) << nome;
  }
  auto* produtos = Achar<QCheckBox>("chkProdutos");
  EXPECT_LE(produtos->sizeHint().width(), produtos->width());
}

TEST_F(JanelaTest, EstadoInicialELegendas) {
  const std::pair<const char*, const char*> legendas[] = {{"btAbrirVentora", "&Abrir"},
                                                          {"Btabrir", "&Abrir"},
                                                          {"btOK", "&Efetuar Conversão"},
                                                          {"btSair", "&Sair"},
                                                          {"btRestaurar", "&Restaurar…"}};
  for (const auto& [nome, legenda] : legendas) {
    EXPECT_EQ(Achar<QPushButton>(nome)->text(), Q(legenda));
    EXPECT_TRUE(Achar(nome)->isEnabled()) << nome;
  }
  EXPECT_EQ(Achar<QLabel>("Label4")->text(), Q("Caminho do banco Ventora:"));
  EXPECT_EQ(Achar<QLabel>("Label2")->text(), Q("Caminho do arquivo a ser convertido:"));
  EXPECT_EQ(Achar<QLabel>("Label3")->text(), Q("Escolher a planilha:"));
  EXPECT_EQ(Achar<QLabel>("Label5")->text(), Q("Informe a linha do último registro da planilha"));
  EXPECT_EQ(Achar<QLabel>("lblTitulo")->text(), Q("Conversor Caldoria"));
  EXPECT_EQ(Achar<QGroupBox>("gbxAdicionais")->title(), Q("| Campos Adicionais |"));
  EXPECT_EQ(Achar<QCheckBox>("chkProdutos")->text(), Q("Produtos"));
  for (const char* nome :
       {"Label4", "Label2", "Label3", "Label5", "lblAguarde", "lblTitulo", "gbxAdicionais"})
    EXPECT_TRUE(Achar(nome)->font().bold()) << nome;
  EXPECT_FALSE(Achar<QCheckBox>("chkProdutos")->font().bold());

  // Both paths in normal text: the database's typed, the workbook's read.
  EXPECT_TRUE(Achar("CaminhoVentora")->isEnabled());
  EXPECT_FALSE(Achar<QLineEdit>("CaminhoVentora")->isReadOnly());
  EXPECT_TRUE(Achar("Caminho")->isEnabled());
  EXPECT_TRUE(Achar<QLineEdit>("Caminho")->isReadOnly());
  EXPECT_TRUE(Achar("NumLinha")->isEnabled());
  EXPECT_TRUE(Achar("MostraPlanilha")->isEnabled());
  EXPECT_TRUE(Achar("chkProdutos")->isEnabled());
  EXPECT_FALSE(Achar<QCheckBox>("chkProdutos")->isChecked());
  for (const char* nome : {"CaminhoVentora", "Caminho", "NumLinha"})
    EXPECT_TRUE(Texto(nome).isEmpty()) << nome;
  EXPECT_EQ(Achar<QComboBox>("MostraPlanilha")->count(), 0);
  EXPECT_EQ(Achar<QComboBox>("MostraPlanilha")->currentIndex(), -1);
  EXPECT_EQ(Achar<QLabel>("lblAguarde")->text(), Q("..."));
  EXPECT_EQ(Achar<QStatusBar>("stbStatus")->currentMessage(), QString());
  auto* barra = Achar<QProgressBar>("Barra");
  EXPECT_EQ(barra->value(), 0);
  EXPECT_EQ(barra->maximum(), 100);
  EXPECT_EQ(barra->text(), Q("0%"));
  EXPECT_TRUE(barra->isTextVisible());
  // No value changed: the settings stay as they were, the user name at its default.
  EXPECT_TRUE(configuracoes.allKeys().isEmpty());
}

TEST_F(JanelaTest, EscESairFecham) {
  QTest::keyClick(Achar("NumLinha"), Qt::Key_Escape);
  EXPECT_FALSE(janela->isVisible());
  AbrirJanela();
  Clicar("btSair");
  EXPECT_FALSE(janela->isVisible());
  AbrirJanela();
  EXPECT_TRUE(janela->close());
}

}  // namespace
}  // namespace caldoria::test
