// Loaded into the real program (LD_PRELOAD) by the tests that run its window as a child process, where
// nothing of the test can reach the window: once Qt starts, it watches the window every few
// milliseconds and appends to the file CALDORIA_TESTE_OBSERVADOR what the test waits for, one line at
// a time: "pronto" when the database and the workbook are chosen and the window is idle, "caixa" when
// a dialog is open, and every new phase text. With CALDORIA_TESTE_CLICAR set it clicks "Efetuar
// Conversão" once the window is ready, as the operator would.

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

void Anotar(const QString& linha) {
  static std::FILE* arquivo = std::fopen(std::getenv("CALDORIA_TESTE_OBSERVADOR"), "a");
  if (arquivo == nullptr) return;
  std::fprintf(arquivo, "%s\n", linha.toUtf8().constData());
  std::fflush(arquivo);
}

void Observar() {
  if (std::getenv("CALDORIA_TESTE_OBSERVADOR") == nullptr) return;
  auto* relogio = new QTimer(QCoreApplication::instance());
  QObject::connect(relogio, &QTimer::timeout, [] {
    static bool pronto = false, caixa = false, clicado = false;
    static QString fase;
    QWidget* janela = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("FPrincipal")) janela = w;
    if (janela == nullptr) return;
    if (!caixa && QApplication::activeModalWidget() != nullptr) Anotar(QStringLiteral("caixa")), caixa = true;
    const QString agora = janela->findChild<QLabel*>(QStringLiteral("lblAguarde"))->text();
    if (agora != fase) Anotar(fase = agora);
    auto* btOK = janela->findChild<QPushButton*>(QStringLiteral("btOK"));
    const bool escolhidos =
        !janela->findChild<QLineEdit*>(QStringLiteral("CaminhoVentora"))->text().isEmpty() &&
        janela->findChild<QComboBox*>(QStringLiteral("MostraPlanilha"))->count() > 0 &&
        !janela->findChild<QLineEdit*>(QStringLiteral("NumLinha"))->text().isEmpty();
    if (pronto || !escolhidos || !btOK->isEnabled() || QApplication::activeModalWidget() != nullptr) return;
    Anotar(QStringLiteral("pronto"));
    pronto = true;
    // From a timer of its own: the run is synchronous, and this one goes on watching meanwhile.
    if (!clicado && std::getenv("CALDORIA_TESTE_CLICAR") != nullptr)
      QTimer::singleShot(0, btOK, &QPushButton::click), clicado = true;
  });
  relogio->start(5);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Observar)
