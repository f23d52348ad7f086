#include "app/janela/Dialogos.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace caldoria::janela {

void DialogosQt::Mensagem(QWidget* pai, Tipo tipo, const QString& texto) {
  static const struct {
    const char* titulo;
    QMessageBox::Icon icone;
  } kTipos[] = {{"Alerta", QMessageBox::Warning},
                {"Erro", QMessageBox::Critical},
                {"Informação", QMessageBox::Information}};
  const auto& tipoCaixa = kTipos[static_cast<int>(tipo)];
  QString linhas = texto;
  linhas.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox caixa(tipoCaixa.icone, QString::fromUtf8(tipoCaixa.titulo), linhas, QMessageBox::Ok, pai);
  caixa.setTextFormat(Qt::PlainText);
  caixa.exec();
}

QString FiltroQt(const QString& filtro) {
  const qsizetype barra = filtro.indexOf(QLatin1Char('|'));
  if (barra < 0) return filtro;
  QStringList padroes;
  for (const QString& padrao : filtro.mid(barra + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString limpo = padrao.trimmed();
    for (const QString& forma : {limpo.toUpper(), limpo.toLower()})
      if (!forma.isEmpty() && !padroes.contains(forma)) padroes << forma;
  }
  return filtro.left(barra) + QStringLiteral(" (") + padroes.join(QLatin1Char(' ')) + QLatin1Char(')');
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

}  // namespace caldoria::janela
