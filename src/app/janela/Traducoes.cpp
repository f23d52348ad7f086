#include "app/janela/Traducoes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace caldoria::janela {

QStringList CarregarTraducoesDoQt() {
  const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  QStringList carregados;
  // Qt's widgets take their words from qtbase; a variant with no catalog of its own in Qt 6 may
  // still have the whole catalog of Qt 4's time, qt_*.
  const auto carregar = [&](const QLocale& local) {
    for (const QString& catalogo : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
      auto* traducao = new QTranslator(QCoreApplication::instance());
      if (traducao->load(local, catalogo, QStringLiteral("_"), pasta)) {
        QCoreApplication::installTranslator(traducao);
        carregados << traducao->filePath();
        return;
      }
      delete traducao;
    }
  };
  const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
  carregar(brasil);
  // A translator installed later is asked first: the variant's words where it has them.
  const QLocale usuario = QLocale::system();
  if (usuario.language() == QLocale::Portuguese && usuario.territory() != QLocale::Brazil) carregar(usuario);
  return carregados;
}

}  // namespace caldoria::janela
