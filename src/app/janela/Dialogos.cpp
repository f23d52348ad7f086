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

}  // namespace caldoria::janela
