#include "app/janela/Janela.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/janela/Dialogos.h"
#include "app/janela/Logo.h"
#include "app/janela/TFPrincipal.h"

namespace caldoria::janela {
namespace {

// Qt aborts when it finds no display; the operator deserves a sentence instead.
bool HaTela() {
  for (const char* variavel : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* valor = std::getenv(variavel);
    if (valor != nullptr && *valor != '\0') return true;
  }
  return false;
}

}  // namespace

int ExecutarJanela(int argc, char** argv, const std::optional<std::string>& banco,
                   const std::optional<std::string>& planilha) {
  if (!HaTela()) {
    std::fputs(
        "conversor-caldoria: não há tela para abrir a janela; os comandos funcionam sem ela "
        "(conversor-caldoria --help)\n",
        stderr);
    return 2;
  }
  QApplication aplicacao(argc, argv);
  // Qt takes the environment's locale; numbers in C text stay with the point, as in the commands.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setOrganizationName(QStringLiteral("conversor-caldoria"));
  QApplication::setApplicationName(QStringLiteral("conversor-caldoria"));
  // The desktop finds the menu entry, and its icon, by this name; the window carries the icon too.
  QGuiApplication::setDesktopFileName(QStringLiteral("conversor-caldoria"));
  QApplication::setWindowIcon(IconeDoPrograma());
  QSettings configuracoes;
  DialogosQt dialogos;
  TFPrincipal FPrincipal(dialogos, configuracoes);
  FPrincipal.show();
  // As if chosen in the dialogs, once the window is on the screen to show what fails.
  QTimer::singleShot(0, &FPrincipal, [&] {
    if (banco) FPrincipal.EscolherBanco(QFile::decodeName(banco->c_str()));
    if (planilha) FPrincipal.EscolherPlanilha(QFile::decodeName(planilha->c_str()));
  });
  return QApplication::exec();
}

}  // namespace caldoria::janela
