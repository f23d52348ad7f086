#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/window/Dialogos.h"
#include "app/window/Traducoes.h"
#include "support/ProcessoFilho.h"
#include "support/SobCi.h"

namespace caldoria::test {
namespace {

using window::DialogosQt;
using Tipo = window::Dialogos::Tipo;

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

const QString kFiltroPlanilha =
    U("Planilha do MS Excel (*.xlsx;*.xls;*.csv;*.xlsm)|*.xlsx; *.xls;*.csv;*.xlsm|"
      "Planilha OpenDocument (*.ods;*.fods)|*.ods;*.fods");

// Runs `acao` on the next modal dialog once it is on the screen (another one than `aberto`, the dialog
// it comes over), as the operator answers what comes up. A dialog that never comes is a failure,
// not a hang.
void QuandoAbrir(std::function<void(QWidget*)> acao, QWidget* aberto = nullptr, int tentativas = 2000) {
  QTimer::singleShot(5, [acao = std::move(acao), aberto, tentativas]() mutable {
    QWidget* dialogo = QApplication::activeModalWidget();
    if (dialogo && dialogo != aberto && dialogo->isVisible()) {
      // Keys go to the window in front, and to its focus, as on a desktop.
      dialogo->activateWindow();
      if (!QTest::qWaitForWindowActive(dialogo)) ADD_FAILURE() << "the dialog was not made active";
      return acao(dialogo);
    }
    if (tentativas == 0) return ADD_FAILURE() << "no dialog came up";
    QuandoAbrir(std::move(acao), aberto, tentativas - 1);
  });
}

// A key pressed where the dialog's focus is, as on the keyboard.
void Tecla(QWidget* dialogo, Qt::Key tecla) {
  QWidget* foco = dialogo->focusWidget();
  QTest::keyClick(foco ? foco : dialogo, tecla);
}

// Text typed key by key; QTest maps only ASCII to keys, an accented letter goes as its text.
void Digitar(QWidget* campo, const QString& texto) {
  for (const QChar letra : texto) {
    if (letra.unicode() < 0x80) {
      QTest::keyClick(campo, static_cast<char>(letra.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Press, campo, Qt::Key_unknown, QString(letra), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, campo, Qt::Key_unknown, QString(letra), Qt::NoModifier);
    }
  }
}

std::vector<QPushButton*> Botoes(QWidget* dialogo) {
  std::vector<QPushButton*> botoes;
  for (auto* caixa : dialogo->findChildren<QDialogButtonBox*>())
    for (auto* botao : caixa->buttons())
      if (auto* empurrar = qobject_cast<QPushButton*>(botao); empurrar && !botao->isHidden())
        botoes.push_back(empurrar);
  return botoes;
}

QStringList TextosDosBotoes(QWidget* dialogo) {
  QStringList textos;
  for (auto* botao : Botoes(dialogo)) textos << botao->text();
  return textos;
}

QPushButton* Botao(QWidget* dialogo, const QString& texto) {
  for (auto* botao : Botoes(dialogo))
    if (botao->text() == texto) return botao;
  ADD_FAILURE() << "no button " << texto.toStdString() << " among "
                << TextosDosBotoes(dialogo).join('|').toStdString();
  return nullptr;
}

void Clicar(QWidget* dialogo, const QString& texto) {
  if (auto* botao = Botao(dialogo, texto)) QTest::mouseClick(botao, Qt::LeftButton);
}

// What a box of ours shows: title, text, buttons, the default one, the icon's picture.
struct Vista {
  QString titulo, texto;
  QStringList botoes;
  QString padrao;
  QImage icone;
};

Vista Ver(QWidget* dialogo) {
  Vista vista{dialogo->windowTitle(), {}, TextosDosBotoes(dialogo), {}, {}};
  if (auto* rotulo = dialogo->findChild<QLabel*>(QStringLiteral("lblTexto"))) vista.texto = rotulo->text();
  for (auto* botao : Botoes(dialogo))
    if (botao->isDefault()) vista.padrao = botao->text();
  for (auto* rotulo : dialogo->findChildren<QLabel*>())
    if (!rotulo->pixmap().isNull()) vista.icone = rotulo->pixmap().toImage();
  return vista;
}

QImage Icone(QStyle::StandardPixmap icone, QWidget* dialogo) {
  const int lado = dialogo->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialogo);
  return dialogo->style()->standardIcon(icone, nullptr, dialogo).pixmap(lado, lado).toImage();
}

// A message box of each kind: its title and icon, the text with its carriage returns as line breaks,
// one button "OK", which Enter presses.
TEST(DialogosQtTest, MensagemDeCadaTipo) {
  const struct {
    Tipo tipo;
    const char* titulo;
    QStyle::StandardPixmap icone;
  } casos[] = {{Tipo::Alerta, "Alerta", QStyle::SP_MessageBoxWarning},
               {Tipo::Erro, "Erro", QStyle::SP_MessageBoxCritical},
               {Tipo::Informacao, "Informação", QStyle::SP_MessageBoxInformation}};
  for (const auto& caso : casos) {
    Vista vista;
    QImage esperado;
    QuandoAbrir([&](QWidget* dialogo) {
      vista = Ver(dialogo);
      esperado = Icone(caso.icone, dialogo);
      Tecla(dialogo, Qt::Key_Return);
    });
    DialogosQt().Mensagem(nullptr, caso.tipo, U("Primeira linha\rSegunda linha"));
    EXPECT_EQ(vista.titulo, U(caso.titulo));
    EXPECT_EQ(vista.texto, U("Primeira linha\nSegunda linha"));
    EXPECT_EQ(vista.botoes, QStringList{U("OK")});
    EXPECT_FALSE(esperado.isNull());
    EXPECT_EQ(vista.icone, esperado) << caso.titulo;
  }
}

// The question: `nao` is the default, so Enter and Esc both keep things as they are; only `sim`,
// chosen, goes on.
TEST(DialogosQtTest, ConfirmarSoComEscolhaDeliberada) {
  const struct {
    const char* resposta;  // a key, or the button clicked
    bool esperado;
  } casos[] = {{"Enter", false}, {"Esc", false}, {"Cancelar", false}, {"&Substituir", true}};
  for (const auto& caso : casos) {
    Vista vista;
    QuandoAbrir([&](QWidget* dialogo) {
      vista = Ver(dialogo);
      if (std::strcmp(caso.resposta, "Enter") == 0)
        Tecla(dialogo, Qt::Key_Return);
      else if (std::strcmp(caso.resposta, "Esc") == 0)
        Tecla(dialogo, Qt::Key_Escape);
      else
        Clicar(dialogo, U(caso.resposta));
    });
    EXPECT_EQ(DialogosQt().Confirmar(nullptr, U("Confirmação"), U("Substituir?\rTudo?"), U("&Substituir"),
                                     U("Cancelar")),
              caso.esperado)
        << caso.resposta;
    EXPECT_EQ(vista.titulo, U("Confirmação"));
    EXPECT_EQ(vista.texto, U("Substituir?\nTudo?"));
    EXPECT_EQ(vista.botoes, (QStringList{U("&Substituir"), U("Cancelar")}));
    EXPECT_EQ(vista.padrao, U("Cancelar"));
  }
}

// The file dialog lists the filter's entries as FiltroQt makes them, the descriptions alone in its
// box; a name typed and Enter gives that file, Esc and Cancel nothing.
TEST(DialogosQtTest, AbrirArquivo) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QString arquivo = pasta.filePath(U("lista de preços.xlsx"));
  QFile criado(arquivo);
  ASSERT_TRUE(criado.open(QIODevice::WriteOnly));
  criado.close();

  for (const char* resposta : {"nome", "Esc", "Cancelar"}) {
    QStringList filtros, entradas;
    QuandoAbrir([&](QWidget* dialogo) {
      auto* arquivos = qobject_cast<QFileDialog*>(dialogo);
      if (!arquivos) {
        ADD_FAILURE() << "not a file dialog: " << dialogo->metaObject()->className();
        dialogo->close();
        return;
      }
      filtros = arquivos->nameFilters();
      if (auto* tipos = dialogo->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < tipos->count(); ++i) entradas << tipos->itemText(i);
      if (std::strcmp(resposta, "nome") == 0) {
        auto* nome = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QTest::mouseClick(nome, Qt::LeftButton);
        Digitar(nome, arquivo);
        QTest::keyClick(nome, Qt::Key_Return);
      } else if (std::strcmp(resposta, "Esc") == 0) {
        Tecla(dialogo, Qt::Key_Escape);
      } else {
        QTest::mouseClick(arquivos->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
      }
    });
    const QString escolhido = DialogosQt().AbrirArquivo(nullptr, kFiltroPlanilha);
    EXPECT_EQ(escolhido, std::strcmp(resposta, "nome") == 0 ? arquivo : QString()) << resposta;
    EXPECT_EQ(filtros, window::FiltroQt(kFiltroPlanilha).split(QStringLiteral(";;")));
    EXPECT_EQ(entradas, (QStringList{U("Planilha do MS Excel (*.xlsx;*.xls;*.csv;*.xlsm)"),
                                     U("Planilha OpenDocument (*.ods;*.fods)")}));
  }
}

// The password is typed hidden; OK gives it, Cancel and Esc nothing.
TEST(DialogosQtTest, PedirSenha) {
  for (const char* resposta : {"Enter", "OK", "Cancelar", "Esc"}) {
    QLineEdit::EchoMode eco = QLineEdit::Normal;
    QString pergunta;
    QuandoAbrir([&](QWidget* dialogo) {
      auto* senha = dialogo->findChild<QLineEdit*>();
      eco = senha->echoMode();
      for (auto* rotulo : dialogo->findChildren<QLabel*>()) pergunta += rotulo->text();
      Digitar(senha, U("sêgredo"));
      auto* botoes = dialogo->findChild<QDialogButtonBox*>();
      if (std::strcmp(resposta, "Enter") == 0)
        QTest::keyClick(senha, Qt::Key_Return);
      else if (std::strcmp(resposta, "Esc") == 0)
        QTest::keyClick(senha, Qt::Key_Escape);
      else
        QTest::mouseClick(botoes->button(std::strcmp(resposta, "OK") == 0 ? QDialogButtonBox::Ok
                                                                          : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    const auto senha = DialogosQt().PedirSenha(nullptr, U("SYSDBA"));
    const bool confirmou = std::strcmp(resposta, "Enter") == 0 || std::strcmp(resposta, "OK") == 0;
    EXPECT_EQ(senha, confirmou ? std::optional<QString>(U("sêgredo")) : std::nullopt) << resposta;
    EXPECT_EQ(eco, QLineEdit::Password);
    EXPECT_EQ(pergunta, U("Senha do usuário SYSDBA:"));
  }
}

// The kept copies: the first chosen; Enter takes the chosen line, a double click the line clicked,
// Cancelar and Esc nothing.
TEST(DialogosQtTest, EscolherCopia) {
  const QStringList linhas{U("21/12/2026 08:00:00 - 120 produtos"), U("20/12/2026 17:30:00 - 118 produtos"),
                           U("19/12/2026 09:15:00 - 97 produtos")};
  const struct {
    const char* resposta;
    std::optional<int> esperado;
  } casos[] = {
      {"Enter", 0}, {"Baixo Enter", 1}, {"duplo 2", 2}, {"Cancelar", std::nullopt}, {"Esc", std::nullopt}};
  for (const auto& caso : casos) {
    int primeira = -1;
    QStringList botoes;
    QuandoAbrir([&](QWidget* dialogo) {
      auto* lista = dialogo->findChild<QListWidget*>(QStringLiteral("lstCopias"));
      primeira = lista->currentRow();
      botoes = TextosDosBotoes(dialogo);
      const std::string resposta = caso.resposta;
      if (resposta == "Enter") {
        Tecla(dialogo, Qt::Key_Return);
      } else if (resposta == "Baixo Enter") {
        QTest::keyClick(lista, Qt::Key_Down);
        QTest::keyClick(lista, Qt::Key_Return);
      } else if (resposta == "duplo 2") {
        const QPoint ponto = lista->visualItemRect(lista->item(2)).center();
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, ponto);
        QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, ponto);
      } else if (resposta == "Esc") {
        Tecla(dialogo, Qt::Key_Escape);
      } else {
        Clicar(dialogo, U(caso.resposta));
      }
    });
    EXPECT_EQ(DialogosQt().EscolherCopia(nullptr, linhas), caso.esperado) << caso.resposta;
    EXPECT_EQ(primeira, 0);
    EXPECT_EQ(botoes, (QStringList{U("&Restaurar"), U("Cancelar")}));
  }
}

// Qt's words as a dialog shows them in one variant of Portuguese.
struct Textos {
  QStringList catalogos;  // the files loaded, the last one asked first
  QString procurar, nome, tipos, abrir, naoEncontrado;
};

const Textos kBrasil{{U("qtbase_pt_BR.qm")}, U("Procurar em:"), U("&Nome do arquivo:"),
                     U("Arquivos do tipo:"), U("&Abrir"),       U("Arquivo não encontrado.")};
// Qt 6 has no European catalog of its own; Qt 4's, over the Brazilian one, has most of the file
// dialog's words (not "Look in:", nor the standard buttons').
const Textos kPortugal{{U("qtbase_pt_BR.qm"), U("qt_pt_PT.qm")},
                       U("Procurar em:"),
                       U("&Nome do Ficheiro:"),
                       U("FIcheiros do tipo:"),
                       U("&Abrir"),
                       U("Ficheiro não encontrado.")};

struct Idioma {
  const char* lang;  // nullptr: no LANG at all
  const Textos* textos;
  const char* nome;
};

void PrintTo(const Idioma& idioma, std::ostream* saida) {
  *saida << (idioma.lang ? idioma.lang : "no LANG");
}

class TraducoesDoQt : public ::testing::TestWithParam<Idioma> {};

// In the child, under the LANG of the case: the translations loaded as the program loads them, then
// every dialog of the window opened and read.
void VerTextos(const Textos& esperado) {
  QStringList catalogos;
  for (const QString& caminho : window::CarregarTraducoesDoQt()) catalogos << QFileInfo(caminho).fileName();
  EXPECT_EQ(catalogos, esperado.catalogos);

  // The file dialog, and the box it gives for a name that is no file.
  QString titulo, procurar, nome, tipos, abrir, cancelar, naoEncontrado;
  QuandoAbrir([&](QWidget* dialogo) {
    const auto rotulo = [&](const char* objeto) {
      auto* achado = dialogo->findChild<QLabel*>(QString::fromLatin1(objeto));
      return achado ? achado->text() : QString();
    };
    titulo = dialogo->windowTitle();
    procurar = rotulo("lookInLabel");
    nome = rotulo("fileNameLabel");
    tipos = rotulo("fileTypeLabel");
    auto* botoes = dialogo->findChild<QDialogButtonBox*>();
    abrir = botoes->button(QDialogButtonBox::Open)->text();
    cancelar = botoes->button(QDialogButtonBox::Cancel)->text();
    // The details' headings whole, with their Portuguese words.
    if (auto* detalhes = dialogo->findChild<QTreeView*>(QStringLiteral("treeView"))) {
      const QHeaderView* cabecalho = detalhes->header();
      for (int coluna = 0; coluna < cabecalho->count(); ++coluna)
        EXPECT_GE(cabecalho->sectionSize(coluna), cabecalho->sectionSizeHint(coluna))
            << detalhes->model()->headerData(coluna, Qt::Horizontal).toString().toStdString();
    } else {
      ADD_FAILURE() << "no details view";
    }
    QuandoAbrir(
        [&](QWidget* aviso) {
          if (auto* caixa = qobject_cast<QMessageBox*>(aviso)) naoEncontrado = caixa->text();
          Tecla(aviso, Qt::Key_Return);
        },
        dialogo);
    auto* edicao = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QTest::mouseClick(edicao, Qt::LeftButton);
    Digitar(edicao, U("/nao/existe.xlsx"));
    QTest::keyClick(edicao, Qt::Key_Return);
    QTest::mouseClick(botoes->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  });
  EXPECT_EQ(DialogosQt().AbrirArquivo(nullptr, kFiltroPlanilha), QString());
  EXPECT_EQ(titulo, U("Abrir"));
  EXPECT_EQ(procurar, esperado.procurar);
  EXPECT_EQ(nome, esperado.nome);
  EXPECT_EQ(tipos, esperado.tipos);
  EXPECT_EQ(abrir, esperado.abrir);
  EXPECT_EQ(cancelar, U("Cancelar"));
  EXPECT_TRUE(naoEncontrado.contains(esperado.naoEncontrado)) << naoEncontrado.toStdString();
  // A folder's type in the details, a word Qt's catalogs lack.
  EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), U("Pasta"));

  // The password dialog's standard buttons come from the translation; our boxes keep our captions.
  QStringList senha, mensagem, pergunta, copias;
  const auto ler = [](QStringList& botoes) {
    QuandoAbrir([&botoes](QWidget* dialogo) {
      botoes = TextosDosBotoes(dialogo);
      Tecla(dialogo, Qt::Key_Escape);
    });
  };
  ler(senha);
  DialogosQt().PedirSenha(nullptr, U("SYSDBA"));
  ler(mensagem);
  DialogosQt().Mensagem(nullptr, Tipo::Informacao, U("Conversão concluída com sucesso!"));
  ler(pergunta);
  DialogosQt().Confirmar(nullptr, U("Confirmação"), U("Substituir?"), U("&Substituir"), U("Cancelar"));
  ler(copias);
  DialogosQt().EscolherCopia(nullptr, {U("21/12/2026 08:00:00 - 120 produtos")});
  EXPECT_EQ(senha, (QStringList{U("OK"), U("Cancelar")}));
  EXPECT_EQ(mensagem, QStringList{U("OK")});
  EXPECT_EQ(pergunta, (QStringList{U("&Substituir"), U("Cancelar")}));
  EXPECT_EQ(copias, (QStringList{U("&Restaurar"), U("Cancelar")}));
}

// Qt reads the language from the environment by name, with no locale generated: each case runs this
// same test in a child under its own LANG, with nothing else saying a language.
TEST_P(TraducoesDoQt, DialogosEmPortugues) {
  if (qEnvironmentVariableIsSet("CALDORIA_TRADUCOES_FILHO")) return VerTextos(*GetParam().textos);
  const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFile::exists(pasta + U("/qtbase_pt_BR.qm"))) {
    if (SobCi())
      FAIL() << "Qt's translations are not in " << pasta.toStdString() << " (qt6-translations-l10n)";
    GTEST_SKIP() << "Qt's translations are not in " << pasta.toStdString()
                 << "; scripts/install-deps installs them (qt6-translations-l10n)";
  }
  std::vector<std::string> ambiente;
  for (char** variavel = environ; *variavel; ++variavel) {
    const std::string linha = *variavel;
    const std::string nome = linha.substr(0, linha.find('='));
    if (nome != "LANG" && nome != "LANGUAGE" && nome.rfind("LC_", 0) != 0) ambiente.push_back(linha);
  }
  if (GetParam().lang) ambiente.push_back(std::string("LANG=") + GetParam().lang);
  ambiente.push_back("CALDORIA_TRADUCOES_FILHO=1");
  const auto* teste = ::testing::UnitTest::GetInstance()->current_test_info();
  Processo filho(
      fs::read_symlink("/proc/self/exe"),
      {"window_test", std::string("--gtest_filter=") + teste->test_suite_name() + "." + teste->name()},
      ambiente);
  std::optional<int> status;
  for (int vez = 0; vez < 3 && !status; ++vez) status = filho.Aguardar();
  ASSERT_TRUE(status) << "the child did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

INSTANTIATE_TEST_SUITE_P(Lang, TraducoesDoQt,
                         ::testing::Values(Idioma{"pt_BR.UTF-8", &kBrasil, "pt_BR"},
                                           Idioma{"pt_PT.UTF-8", &kPortugal, "pt_PT"},
                                           Idioma{"pt", &kBrasil, "pt"},
                                           Idioma{"en_US.UTF-8", &kBrasil, "en_US"},
                                           Idioma{"C", &kBrasil, "C"}, Idioma{nullptr, &kBrasil, "sem_LANG"}),
                         [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
}  // namespace caldoria::test
