#include "app/janela/Dialogos.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace caldoria::janela {

namespace {

// The tool's texts break their lines with a carriage return, as the shops' old tool did.
QString Linhas(QString texto) {
  return texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

}  // namespace

void DialogosQt::Mensagem(QWidget* pai, Tipo tipo, const QString& texto) {
  static const struct {
    const char* titulo;
    QMessageBox::Icon icone;
  } kTipos[] = {{"Alerta", QMessageBox::Warning},
                {"Erro", QMessageBox::Critical},
                {"Informação", QMessageBox::Information}};
  const auto& tipoCaixa = kTipos[static_cast<int>(tipo)];
  QMessageBox caixa(tipoCaixa.icone, QString::fromUtf8(tipoCaixa.titulo), Linhas(texto), QMessageBox::Ok,
                    pai);
  caixa.setTextFormat(Qt::PlainText);
  caixa.exec();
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
  // The description already names the patterns; Qt would repeat them.
  return QFileDialog::getOpenFileName(pai, QString(), QString(), FiltroQt(filtro), nullptr,
                                      QFileDialog::HideNameFilterDetails);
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
  QMessageBox caixa(QMessageBox::Question, titulo, Linhas(texto), QMessageBox::NoButton, pai);
  caixa.setTextFormat(Qt::PlainText);
  QPushButton* botaoSim = caixa.addButton(sim, QMessageBox::AcceptRole);
  QPushButton* botaoNao = caixa.addButton(nao, QMessageBox::RejectRole);
  caixa.setDefaultButton(botaoNao);
  caixa.setEscapeButton(botaoNao);
  caixa.exec();
  return caixa.clickedButton() == botaoSim;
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

}  // namespace caldoria::janela
