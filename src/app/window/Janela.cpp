#include "app/window/Janela.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/window/Dialogos.h"
#include "app/window/Logo.h"
#include "app/window/TFPrincipal.h"
#include "app/window/Traducoes.h"
#include "platform/processes/VigiaDeSinais.h"

namespace caldoria::window {
namespace {

// Qt aborts when it finds no display; the operator deserves a sentence instead.
bool HaTela() {
  for (const char* variavel : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* valor = std::getenv(variavel);
    if (valor != nullptr && *valor != '\0') return true;
  }
  return false;
}

// The window stuck outside any cancellable call (a server that does not answer) is ended as the
// signal's convention says.
void Encerrar(int sinal) {
  _exit(128 + sinal);
}

}  // namespace

void IdentificarAplicacao() {
  QApplication::setOrganizationName(QStringLiteral("conversor-caldoria"));
  QApplication::setApplicationName(QStringLiteral("conversor-caldoria"));
  // The desktop finds the menu entry, and its icon, by this name; the window carries the icon too.
  QGuiApplication::setDesktopFileName(QStringLiteral("conversor-caldoria"));
  QApplication::setWindowIcon(IconeDoPrograma());
}

Configuracoes::Configuracoes() {
  // Where Qt puts the native settings of an organization and an application on Unix.
  const QString nome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' +
                       QApplication::organizationName() + '/' + QApplication::applicationName() +
                       QStringLiteral(".conf");
  const QByteArray caminho = QFile::encodeName(nome);
  struct stat entrada {};
  if (lstat(caminho.constData(), &entrada) != 0 ||
      (S_ISREG(entrada.st_mode) && entrada.st_uid == geteuid())) {
    valores_ = std::make_unique<QSettings>(nome, QSettings::IniFormat);
    return;
  }
  copia_ = std::make_unique<QTemporaryFile>();
  copia_->open();
  // Opened without waiting, and checked once open: what is read is what was checked.
  const int arquivo = open(caminho.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat aberto {};
  if (arquivo >= 0 && fstat(arquivo, &aberto) == 0 && S_ISREG(aberto.st_mode)) {
    char bloco[65536];
    for (ssize_t lidos; (lidos = read(arquivo, bloco, sizeof bloco)) > 0;) copia_->write(bloco, lidos);
    copia_->flush();
  } else {
    std::fprintf(stderr,
                 "conversor-caldoria: %s não é um arquivo comum; a janela segue com as configurações "
                 "padrão (ponha ali um arquivo de configurações, ou apague o que está lá)\n",
                 caminho.constData());
  }
  if (arquivo >= 0) close(arquivo);
  valores_ = std::make_unique<QSettings>(copia_->fileName(), QSettings::IniFormat);
}

Configuracoes::~Configuracoes() = default;

int ExecutarJanela(int argc, char** argv, const std::optional<std::string>& banco,
                   const std::optional<std::string>& planilha) {
  if (!HaTela()) {
    std::fputs(
        "conversor-caldoria: não há tela para abrir a janela; os comandos funcionam sem ela "
        "(conversor-caldoria --help)\n",
        stderr);
    return 2;
  }
  // Before Qt and the client library start threads of their own.
  VigiaDeSinais sinais({SIGTERM, SIGINT, SIGHUP}, Encerrar);
  QApplication aplicacao(argc, argv);
  // Qt takes the environment's locale; numbers in C text stay with the point, as in the commands.
  std::setlocale(LC_NUMERIC, "C");
  IdentificarAplicacao();
  CarregarTraducoesDoQt();
  Configuracoes configuracoes;
  DialogosQt dialogos;
  TFPrincipal FPrincipal(dialogos, *configuracoes);
  sinais.AoSinal([&FPrincipal](int sinal) { FPrincipal.Interromper(sinal); });
  FPrincipal.AoGravar([&sinais](bool gravado) { sinais.Gravado(gravado); });
  struct Desligar {
    VigiaDeSinais& s;
    ~Desligar() { s.AoSinal(nullptr); }
  } desligar{sinais};
  FPrincipal.show();
  // As if chosen in the dialogs, once the window is on the screen to show what fails.
  QTimer::singleShot(0, &FPrincipal, [&] {
    FPrincipal.AbrirBancoDaPartida(banco ? std::optional(QFile::decodeName(banco->c_str())) : std::nullopt);
    if (planilha) FPrincipal.EscolherPlanilha(QFile::decodeName(planilha->c_str()));
  });
  return QApplication::exec();
}

}  // namespace caldoria::window
