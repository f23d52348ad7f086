#include "app/window/Dialogos.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace caldoria::window {

namespace {

// The tool's texts break their lines with a carriage return, as the shops' old tool did.
QString Linhas(QString texto) {
  return texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A message box of the tool's: the kind's icon beside the text, the buttons under it, the first
// answering true. Its lines are broken only past 80% of the screen's width, and a text taller than
// 60% of its height scrolls: a run lists up to a hundred refused rows, and the buttons stay on the
// screen. The text can be selected, to be copied. `nao`, when given, is the default and Esc's.
bool Caixa(QWidget* pai, QStyle::StandardPixmap icone, const QString& titulo, const QString& texto,
           const QString& sim, const QString& nao = QString()) {
  QDialog dialogo(pai);
  dialogo.setWindowTitle(titulo);
  auto* grade = new QGridLayout(&dialogo);
  grade->setSizeConstraint(QLayout::SetFixedSize);
  auto* figura = new QLabel(&dialogo);
  const int lado = dialogo.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialogo);
  figura->setPixmap(dialogo.style()->standardIcon(icone, nullptr, &dialogo).pixmap(lado, lado));
  grade->addWidget(figura, 0, 0, Qt::AlignTop);

  auto* rotulo = new QLabel(Linhas(texto));
  rotulo->setObjectName(QStringLiteral("lblTexto"));
  rotulo->setTextFormat(Qt::PlainText);
  rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const QScreen* tela = pai && pai->screen() ? pai->screen() : QGuiApplication::primaryScreen();
  const QSize limite = tela->availableGeometry().size() * 0.8;
  QSize conteudo = rotulo->sizeHint();
  if (conteudo.width() > limite.width()) {
    rotulo->setWordWrap(true);
    conteudo = {limite.width(), rotulo->heightForWidth(limite.width())};
  }
  auto* rolagem = new QScrollArea(&dialogo);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem->setWidgetResizable(true);
  rolagem->setWidget(rotulo);
  const int altura = std::min(conteudo.height(), limite.height() * 3 / 4);
  const int barra = altura < conteudo.height() ? dialogo.style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  rolagem->setFixedSize(conteudo.width() + barra, altura);
  grade->addWidget(rolagem, 0, 1);

  auto* botoes = new QDialogButtonBox(&dialogo);
  QPushButton* botaoSim = botoes->addButton(sim, QDialogButtonBox::AcceptRole);
  QPushButton* padrao = botaoSim;
  if (!nao.isEmpty()) padrao = botoes->addButton(nao, QDialogButtonBox::RejectRole);
  padrao->setDefault(true);
  padrao->setFocus();
  grade->addWidget(botoes, 1, 0, 1, 2);
  QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
  QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
  return dialogo.exec() == QDialog::Accepted;
}

}  // namespace

void DialogosQt::Mensagem(QWidget* pai, Tipo tipo, const QString& texto) {
  static const struct {
    const char* titulo;
    QStyle::StandardPixmap icone;
  } kTipos[] = {{"Alerta", QStyle::SP_MessageBoxWarning},
                {"Erro", QStyle::SP_MessageBoxCritical},
                {"Informação", QStyle::SP_MessageBoxInformation}};
  const auto& tipoCaixa = kTipos[static_cast<int>(tipo)];
  Caixa(pai, tipoCaixa.icone, QString::fromUtf8(tipoCaixa.titulo), texto, QStringLiteral("OK"));
}

QString FiltroQt(const QString& filtro) {
  const QStringList partes = filtro.split(QLatin1Char('|'));
  QStringList entradas;
  for (qsizetype i = 0; i < partes.size(); i += 2) {
    if (i + 1 == partes.size()) {
      entradas << partes[i];
      break;
    }
    QStringList padroes;
    for (const QString& padrao : partes[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString limpo = padrao.trimmed();
      for (const QString& forma : {limpo.toUpper(), limpo.toLower()})
        if (!forma.isEmpty() && !padroes.contains(forma)) padroes << forma;
    }
    entradas << partes[i] + QStringLiteral(" (") + padroes.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entradas.join(QStringLiteral(";;"));
}

QString DialogosQt::AbrirArquivo(QWidget* pai, const QString& filtro) {
  QFileDialog dialogo(pai);
  dialogo.setFileMode(QFileDialog::ExistingFile);
  // The description already names the patterns; Qt would repeat them.
  dialogo.setOption(QFileDialog::HideNameFilterDetails);
  dialogo.setNameFilters(FiltroQt(filtro).split(QStringLiteral(";;")));
  // Qt gives the details' columns the width of English samples ("mp3Folder", "10/29/81 02:02PM"):
  // Portuguese headings and dates would be cut. Each takes its contents' width, the name the rest.
  // A desktop's own dialog has no such view.
  if (auto* detalhes = dialogo.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* cabecalho = detalhes->header();
    cabecalho->setStretchLastSection(false);
    cabecalho->setSectionResizeMode(QHeaderView::ResizeToContents);
    cabecalho->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return QString();
  return dialogo.selectedFiles().constFirst();
}

std::optional<QString> DialogosQt::PedirSenha(QWidget* pai, const QString& usuario) {
  bool confirmou = false;
  const QString senha =
      QInputDialog::getText(pai, QStringLiteral("Senha"), QStringLiteral("Senha do usuário %1:").arg(usuario),
                            QLineEdit::Password, QString(), &confirmou);
  if (!confirmou) return std::nullopt;
  return senha;
}

bool DialogosQt::Confirmar(QWidget* pai, const QString& titulo, const QString& texto, const QString& sim,
                           const QString& nao) {
  return Caixa(pai, QStyle::SP_MessageBoxQuestion, titulo, texto, sim, nao);
}

std::optional<int> DialogosQt::EscolherCopia(QWidget* pai, const QStringList& linhas) {
  QDialog dialogo(pai);
  dialogo.setWindowTitle(QStringLiteral("Restaurar"));
  auto* layout = new QVBoxLayout(&dialogo);
  layout->addWidget(new QLabel(QStringLiteral("Cópias guardadas deste banco de dados, a mais nova primeiro.\n"
                                              "Escolha a que volta para a tabela de produtos:"),
                               &dialogo));
  auto* lista = new QListWidget(&dialogo);
  lista->setObjectName(QStringLiteral("lstCopias"));
  lista->addItems(linhas);
  lista->setCurrentRow(0);
  lista->setMinimumWidth(lista->sizeHintForColumn(0) + 2 * lista->frameWidth() + 24);
  layout->addWidget(lista);
  auto* botoes = new QDialogButtonBox(&dialogo);
  QPushButton* restaurar = botoes->addButton(QStringLiteral("&Restaurar"), QDialogButtonBox::AcceptRole);
  botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  restaurar->setDefault(true);  // the confirmation that follows is where Cancelar is the default
  layout->addWidget(botoes);
  QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
  QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
  QObject::connect(lista, &QListWidget::itemActivated, &dialogo, &QDialog::accept);
  if (dialogo.exec() != QDialog::Accepted || lista->currentRow() < 0) return std::nullopt;
  return lista->currentRow();
}

}  // namespace caldoria::window
