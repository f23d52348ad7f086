#include "app/window/Traducoes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace caldoria::window {
namespace {

// The words of Qt 6 that Debian 12's Portuguese catalogs still lack: the file dialog's details name a
// folder's type with them. Asked after every catalog, so that a catalog that has them wins.
class Lacunas final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* contexto, const char* fonte, const char*, int) const override {
    static const struct {
      const char* fonte;
      const char* texto;
    } kPalavras[] = {{"Folder", "Pasta"}, {"Drive", "Unidade"}, {"Unknown", "Desconhecido"}};
    if (qstrcmp(contexto, "QAbstractFileIconProvider") != 0) return QString();
    for (const auto& palavra : kPalavras)
      if (qstrcmp(fonte, palavra.fonte) == 0) return QString::fromUtf8(palavra.texto);
    return QString();
  }
};

}  // namespace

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
  // A translator installed later is asked first.
  auto* lacunas = new Lacunas(QCoreApplication::instance());
  QCoreApplication::installTranslator(lacunas);
  carregar(QLocale(QLocale::Portuguese, QLocale::Brazil));
  // The variant's words where it has them.
  const QLocale usuario = QLocale::system();
  if (usuario.language() == QLocale::Portuguese && usuario.territory() != QLocale::Brazil) carregar(usuario);
  if (carregados.isEmpty()) delete lacunas;  // three Portuguese words in English dialogs would be no help
  return carregados;
}

}  // namespace caldoria::window
