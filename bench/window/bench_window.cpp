// The same product list converted through the window and through the command line, each into a fresh
// embedded database that holds as many old products, round by round in turn (window, command line, window,
// ...). The window is the real TFPrincipal on Qt's offscreen platform, its dialogs answered in advance: the
// database and the list are chosen as the dialogs would choose them, then the button "btOK" is clicked, and
// the time runs from the click until it returns (the run is synchronous and lets the display catch up in
// bounded passes). Meanwhile the window is asked to repaint every 10 ms, as when other windows uncover
// it, and every paint of a widget of it is timed: the longest gap between two paints is the longest
// the window could not repaint. What each paint shows of the progress (phase, status line, gauge) is
// kept too: the longest stretch without a change is the longest the operator saw nothing move. The command
// line runs in this same process, through the program's own reading of its words, so neither side
// pays for starting a program or loading the engine; its time covers connecting and opening the list too,
// which the window does before the click. Its standard output and error go to scratch files, as when it is
// scripted.
//
//   QT_QPA_PLATFORM=offscreen bench_window [PRODUCTS=50000] [ROUNDS=3]

#include <unistd.h>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../ListaProdutos.h"
#include "../SaidaDesviada.h"
#include "app/window/TFPrincipal.h"
#include "cli/LinhaDeComando.h"
#include "gui/DialogosRespondidos.h"
#include "platform/firebird/Banco.h"
#include "platform/text/ConfiguracaoRegional.h"
#include "support/CriarBanco.h"

namespace fs = std::filesystem;
using namespace caldoria;
using Relogio = std::chrono::steady_clock;

namespace {

std::string LerTexto(const fs::path& caminho) {
  std::ifstream arquivo(caminho);
  return {std::istreambuf_iterator<char>(arquivo), {}};
}

double Segundos(Relogio::time_point de, Relogio::time_point ate) {
  return std::chrono::duration<double>(ate - de).count();
}

double Ms(Relogio::time_point de, Relogio::time_point ate) {
  return std::chrono::duration<double, std::milli>(ate - de).count();
}

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The products in PRODUTO, or -1 when the table cannot be read.
int64_t ProdutosNoBanco(const std::string& nome) {
  try {
    firebird::Banco banco;
    banco.DefinirNome(nome);
    banco.Conectar();
    const auto linhas = banco.Consultar("select count(*) from PRODUTO");
    return std::stoll(linhas.at(0).at(0).value());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", nome.c_str(), e.what());
    return -1;
  }
}

// What the operator reads of the run's progress: the phase, the status line, the gauge.
QString Progresso(const QWidget* janela) {
  return janela->findChild<QLabel*>(QStringLiteral("lblAguarde"))->text() + QStringLiteral(" | ") +
         janela->findChild<QStatusBar*>(QStringLiteral("stbStatus"))->currentMessage() +
         QStringLiteral(" | ") + janela->findChild<QProgressBar*>(QStringLiteral("Barra"))->text();
}

// The time of every paint of a widget of one window, and every change of the progress it painted.
class Pinturas : public QObject {
 public:
  explicit Pinturas(const QWidget* janela) : janela_(janela) { instantes.reserve(1 << 16); }

  bool eventFilter(QObject* alvo, QEvent* evento) override {
    if (evento->type() == QEvent::Paint && alvo->isWidgetType() &&
        static_cast<QWidget*>(alvo)->window() == janela_) {
      instantes.push_back(Relogio::now());
      QString agora = Progresso(janela_);
      if (mudancas.empty() || mudancas.back().second != agora)
        mudancas.emplace_back(instantes.back(), std::move(agora));
    }
    return false;
  }

  std::vector<Relogio::time_point> instantes;
  std::vector<std::pair<Relogio::time_point, QString>> mudancas;

 private:
  const QWidget* janela_;
};

struct RodadaJanela {
  double segundos = 0, escolha = 0;  // from the click; choosing the database and the list before it
  size_t pinturas = 0;
  double maiorIntervalo = 0, ateAPrimeira = 0, depoisDaUltima = 0;  // ms
  double inicioDoMaior = 0;                                         // s after the click
  // The longest time the painted progress did not change (ms), from when (s after the click), and
  // what it showed meanwhile.
  double maiorParada = 0, inicioDaParada = 0;
  QString parada;
};

// One run through the window; false (and why on standard error) when it did not convert the list.
bool PelaJanela(const fs::path& lista, const std::string& banco, const fs::path& ini, RodadaJanela& medida) {
  test::DialogosRespondidos dialogos;
  QSettings configuracoes(QString::fromStdString(ini.string()), QSettings::IniFormat);
  auto janela = std::make_unique<window::TFPrincipal>(dialogos, configuracoes);
  janela->show();
  if (!QTest::qWaitForWindowExposed(janela.get())) {
    std::fprintf(stderr, "window: never shown\n");
    return false;
  }
  const auto escolha = Relogio::now();
  janela->EscolherBanco(QFile::decodeName(banco.c_str()));
  janela->EscolherPlanilha(QFile::decodeName(lista.c_str()));
  medida.escolha = Segundos(escolha, Relogio::now());
  // The chosen files on the screen: the click starts from a window at rest.
  QCoreApplication::processEvents();
  for (const auto& caixa : dialogos.caixas)
    std::fprintf(stderr, "window, before the click: %s\n", caixa.texto.toUtf8().constData());
  auto* btOK = janela->findChild<QPushButton*>(QStringLiteral("btOK"));
  if (!dialogos.caixas.empty() || btOK == nullptr || !btOK->isEnabled()) {
    std::fprintf(stderr, "window: not ready to convert\n");
    return false;
  }

  Pinturas pinturas(janela.get());
  qApp->installEventFilter(&pinturas);
  // As the operator's other windows would, uncovering this one: it asks for a repaint every 10 ms,
  // so a paint comes whenever the window can give one, also while nothing on it changes.
  QTimer descobrir;
  QObject::connect(&descobrir, &QTimer::timeout, janela.get(), [&] { janela->update(); });
  descobrir.start(10);
  dialogos.confirmacoes = {true};  // the confirmation answered "Substituir" at once
  const auto clique = Relogio::now();
  QTest::mouseClick(btOK, Qt::LeftButton);
  const auto fim = Relogio::now();
  descobrir.stop();
  qApp->removeEventFilter(&pinturas);

  medida.segundos = Segundos(clique, fim);
  const auto& t = pinturas.instantes;
  medida.pinturas = t.size();
  medida.ateAPrimeira = Ms(clique, t.empty() ? fim : t.front());
  medida.depoisDaUltima = t.empty() ? 0 : Ms(t.back(), fim);
  for (size_t i = 1; i < t.size(); ++i)
    if (Ms(t[i - 1], t[i]) > medida.maiorIntervalo) {
      medida.maiorIntervalo = Ms(t[i - 1], t[i]);
      medida.inicioDoMaior = Segundos(clique, t[i - 1]);
    }

  // From the click to the success box, the longest stretch without a visible change.
  const auto& m = pinturas.mudancas;
  for (size_t i = 0; i < m.size(); ++i) {
    const auto de = i == 0 ? clique : m[i - 1].first;
    if (Ms(de, m[i].first) > medida.maiorParada) {
      medida.maiorParada = Ms(de, m[i].first);
      medida.inicioDaParada = Segundos(clique, de);
      medida.parada = i == 0 ? QStringLiteral("(before the first paint)") : m[i - 1].second;
    }
  }

  if (std::getenv("BENCH_MUDANCAS"))
    for (size_t i = 1; i < m.size(); ++i)
      if (Ms(m[i - 1].first, m[i].first) > 40)
        std::fprintf(stderr, "%.3f s +%.0f ms: %s\n", Segundos(clique, m[i - 1].first),
                     Ms(m[i - 1].first, m[i].first), m[i - 1].second.toUtf8().constData());

  // The success box, with whatever it adds (the number of products written).
  const bool ok = dialogos.caixas.size() == 1 &&
                  dialogos.caixas[0].tipo == window::Dialogos::Tipo::Informacao &&
                  dialogos.caixas[0].texto.startsWith(QStringLiteral("Conversão concluída com sucesso!")) &&
                  dialogos.semResposta.empty();
  if (!ok)
    for (const auto& caixa : dialogos.caixas)
      std::fprintf(stderr, "window: %s\n", caixa.texto.toUtf8().constData());
  janela.reset();  // disconnects
  return ok;
}

// One run through the command line, its output kept in `saida` and `erros`; its exit code.
int PelaLinhaDeComando(const fs::path& lista, const std::string& banco, const fs::path& saida,
                       const fs::path& erros, double& segundos) {
  const auto inicio = Relogio::now();
  const int codigo = ComSaidaEm(saida, erros, [&] {
    return cli::ExecutarLinhaDeComando({"converter", "--planilha", lista.string(), "--banco", banco},
                                       nullptr);
  });
  segundos = Segundos(inicio, Relogio::now());
  return codigo;
}

}  // namespace

int main(int argc, char** argv) {
  const int produtos = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int rodadas = argc > 2 ? std::atoi(argv[2]) : 3;
  if (produtos < 1 || rodadas < 1) {
    std::fprintf(stderr, "usage: bench_window [PRODUCTS=50000] [ROUNDS=3]\n");
    return 2;
  }
  // As the program starts: the regional settings, then Qt, which takes the environment's locale.
  CarregarRegionalDoAmbiente();
  const fs::path pasta = fs::temp_directory_path() / ("bench-janela-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  fs::permissions(pasta, fs::perms::owner_all);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", pasta.c_str());
  QApplication aplicacao(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const fs::path lista = pasta / "produtos.csv";
  EscreverLista(lista, produtos);
  const std::string esquema = LerTexto(fs::path(CALDORIA_SOURCE_DIR) / "sql" / "produto.sql");

  // A shop replacing its list: every database starts with as many products as the list brings, so the
  // deletion of the old ones is part of the run.
  const fs::path semente = pasta / "semente.fdb";
  test::CriarBanco(semente.string(), "SYSDBA", "", esquema);
  {
    double segundos = 0;
    if (PelaLinhaDeComando(lista, semente.string(), pasta / "saida.txt", pasta / "erros.txt", segundos) !=
        0) {
      std::fprintf(stderr, "seeding: %s", LerTexto(pasta / "erros.txt").c_str());
      return 1;
    }
  }
  const auto novoBanco = [&](const std::string& nome) {
    const fs::path banco = pasta / (nome + ".fdb");
    fs::copy_file(semente, banco, fs::copy_options::overwrite_existing);
    return banco.string();
  };

  std::vector<double> janela, linha, razao, intervalo, primeira, ultima, parada;
  for (int r = 0; r < rodadas; ++r) {
    const std::string rodada = std::to_string(r + 1);

    const std::string bancoJanela = novoBanco("janela" + rodada);
    RodadaJanela medida;
    if (!PelaJanela(lista, bancoJanela, pasta / "conversor-caldoria.ini", medida)) return 1;
    if (const int64_t n = ProdutosNoBanco(bancoJanela); n != produtos) {
      std::fprintf(stderr, "window: %lld products in PRODUTO, not %d\n", static_cast<long long>(n), produtos);
      return 1;
    }

    const std::string bancoLinha = novoBanco("linha" + rodada);
    double segundosLinha = 0;
    const int codigo =
        PelaLinhaDeComando(lista, bancoLinha, pasta / "saida.txt", pasta / "erros.txt", segundosLinha);
    const std::string saida = LerTexto(pasta / "saida.txt");
    if (codigo != 0 ||
        saida.find("Produtos gravados: " + std::to_string(produtos) + "\n") == std::string::npos) {
      std::fprintf(stderr, "command line: exit %d\n%s%s", codigo, saida.c_str(),
                   LerTexto(pasta / "erros.txt").c_str());
      return 1;
    }
    if (const int64_t n = ProdutosNoBanco(bancoLinha); n != produtos) {
      std::fprintf(stderr, "command line: %lld products in PRODUTO, not %d\n", static_cast<long long>(n),
                   produtos);
      return 1;
    }
    fs::remove(bancoJanela);
    fs::remove(bancoLinha);

    janela.push_back(medida.segundos);
    linha.push_back(segundosLinha);
    razao.push_back(medida.segundos / segundosLinha);
    intervalo.push_back(medida.maiorIntervalo);
    primeira.push_back(medida.ateAPrimeira);
    ultima.push_back(medida.depoisDaUltima);
    parada.push_back(medida.maiorParada);
    std::printf(
        "round %d: window %.3f s, command line %.3f s, window/command line %.3f; %zu paints, longest gap "
        "%.1f ms (from %.3f s after the click), click to first paint %.1f ms, last paint to end %.1f ms "
        "(choosing the files before the click %.3f s)\n",
        r + 1, medida.segundos, segundosLinha, razao.back(), medida.pinturas, medida.maiorIntervalo,
        medida.inicioDoMaior, medida.ateAPrimeira, medida.depoisDaUltima, medida.escolha);
    std::printf(
        "  longest stretch without a change on screen %.1f ms, from %.3f s after the click, showing \"%s\"\n",
        medida.maiorParada, medida.inicioDaParada, medida.parada.toUtf8().constData());
    std::fflush(stdout);
  }

  const double maiorIntervalo = *std::max_element(intervalo.begin(), intervalo.end());
  std::printf("%d products, median of %d rounds:\n", produtos, rodadas);
  std::printf("  window (click to return)          %.3f s\n", Mediana(janela));
  std::printf("  command line (converter)          %.3f s\n", Mediana(linha));
  std::printf("  window / command line, per round  %.3f   (goal: at most 1.10)\n", Mediana(razao));
  std::printf("  longest gap between two paints    %.1f ms (worst round %.1f ms; goal: at most 100 ms)\n",
              Mediana(intervalo), maiorIntervalo);
  std::printf("  longest stretch without a change  %.1f ms (worst round %.1f ms; goal: at most 500 ms)\n",
              Mediana(parada), *std::max_element(parada.begin(), parada.end()));
  std::printf("  click to first paint              %.1f ms\n", Mediana(primeira));
  std::printf("  last paint to end                 %.1f ms\n", Mediana(ultima));
  fs::remove_all(pasta);
  return 0;
}
