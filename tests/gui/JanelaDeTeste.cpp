/*
 * Drives the conversion window as an operator would and reads back what it painted, stored and
 * copied. Dialogs are answered from queues, so a helper queues its answer first and then clicks
 * the button that consumes it. Window settings, product lists and saved copies all live under the
 * test database's folder, which keeps one test's files apart from another's. A separate event
 * filter records the window's visible state at each paint, so tests can compare the sequence of
 * screens.
 */
#include "gui/JanelaDeTeste.h"

#include <QStyle>
#include <algorithm>
#include <filesystem>

namespace caldoria::test {

QString Q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Prices carry a fraction: Itens(2) gives {"Item 1", "1.5"} and {"Item 2", "2.5"}.
std::vector<std::pair<std::string, std::string>> Itens(int n) {
  std::vector<std::pair<std::string, std::string>> itens;
  for (int i = 1; i <= n; ++i) itens.push_back({"Item " + std::to_string(i), std::to_string(i) + ".5"});
  return itens;
}

// Installed on the application, not the window, because a filter on the window alone would miss
// its children's paint events.
Pintura::Pintura(QWidget* janela) : janela_(janela) {
  qApp->installEventFilter(this);
}

Quadro Pintura::Agora() const {
  return {janela_->findChild<QLabel*>("lblAguarde")->text(),
          janela_->findChild<QStatusBar*>("stbStatus")->currentMessage(),
          janela_->findChild<QProgressBar*>("Barra")->text(),
          !janela_->findChild<QPushButton*>("btOK")->isEnabled()};
}

bool Pintura::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() == QEvent::Paint) {
    auto* widget = qobject_cast<QWidget*>(alvo);
    if (widget != nullptr && widget->window() == janela_) {
      Quadro agora = Agora();
      // One refresh paints many widgets, so a frame equal to the last is dropped; a state that
      // returns later is recorded again.
      if (quadros.empty() || !(quadros.back() == agora)) quadros.push_back(std::move(agora));
    }
  }
  // Returning false lets the event go on to its widget; true would stop the painting.
  return false;
}

JanelaTest::JanelaTest()
    : configuracoes(QString::fromStdString(banco.Pasta() + "/janela.ini"), QSettings::IniFormat) {
  // The copies of each test's runs go to its own folder.
  setenv("XDG_DATA_HOME", (banco.Pasta() + "/dados").c_str(), 1);
}

// May be called again to imitate a restart: the new window is built before the assignment destroys
// the old one.
void JanelaTest::AbrirJanela(std::chrono::milliseconds intervaloProgresso) {
  janela = std::make_unique<window::TFPrincipal>(dialogos, configuracoes, intervaloProgresso);
  janela->show();
  QApplication::setActiveWindow(janela.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
  // As the program starts it: the database kept in the settings, if any, connected again.
  janela->AbrirBancoDaPartida(std::nullopt);
}

// An unanswered dialog was only cancelled when it opened, so it becomes a failure here.
void JanelaTest::TearDown() {
  EXPECT_TRUE(dialogos.semResposta.empty()) << "diálogos sem resposta: " << dialogos.semResposta.size();
  janela.reset();
}

void JanelaTest::Digitar(const char* edicao, const QString& texto) {
  auto* caixa = Achar<QLineEdit>(edicao);
  caixa->setFocus();
  // Typing replaces the selection; an empty `texto` sends no keys and leaves the old text.
  caixa->selectAll();
  QTest::keyClicks(caixa, texto);
}

QString JanelaTest::Foco() const {
  const QWidget* foco = QApplication::focusWidget();
  return foco ? foco->objectName() : QString();
}

// Expects no boxes from earlier steps either, so clear `caixas` before calling it again.
void JanelaTest::Preparar(const std::string& lista) {
  EscolherBanco(banco.Caminho());
  EscolherPlanilha(lista);
  ASSERT_TRUE(dialogos.caixas.empty()) << dialogos.caixas.front().texto.toStdString();
}

// Replaces any confirmations already queued.
void JanelaTest::Converter(bool substituir) {
  dialogos.confirmacoes = {substituir};
  Clicar("btOK");
  dialogos.confirmacoes.clear();  // a run refused before the question asks nothing
}

void JanelaTest::EscolherBanco(const std::string& caminho) {
  dialogos.arquivos.push_back(QString::fromStdString(caminho));
  Clicar("btAbrirVentora");
}

void JanelaTest::EscolherPlanilha(const std::string& caminho) {
  dialogos.arquivos.push_back(QString::fromStdString(caminho));
  Clicar("Btabrir");
}

std::string JanelaTest::Lista(const std::vector<std::pair<std::string, std::string>>& produtos,
                              const std::string& nome) {
  return GravarListaDeProdutos(banco.Pasta() + "/" + nome, produtos);
}

std::vector<firebird::Banco::Linha> JanelaTest::Produtos(firebird::Banco& conexao) {
  auto linhas = conexao.Consultar("SELECT CODPROD, DESCRICAO FROM PRODUTO ORDER BY CODPROD");
  conexao.Confirmar();
  return linhas;
}

std::vector<std::string> JanelaTest::Foto(firebird::Banco& conexao) {
  std::vector<std::string> linhas;
  conexao.ConsultarLiterais(
      "SELECT * FROM PRODUTO ORDER BY CODPROD", [](const auto&) {},
      [&](std::string_view linha) { linhas.emplace_back(linha); });
  conexao.Confirmar();
  return linhas;
}

std::vector<std::pair<std::string, uintmax_t>> JanelaTest::Copias() const {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, uintmax_t>> copias;
  const fs::path pasta = banco.Pasta() + "/dados/conversor-caldoria/copias";
  if (!fs::exists(pasta)) return copias;
  for (const auto& entrada : fs::directory_iterator(pasta))
    copias.emplace_back(entrada.path().filename().string(),
                        entrada.is_regular_file() ? entrada.file_size() : 0);
  // Directory order is unspecified, so sorting makes two listings comparable.
  std::sort(copias.begin(), copias.end());
  return copias;
}

void JanelaTest::Semear(const std::vector<std::string>& codigos) {
  for (const auto& codigo : codigos)
    banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('" + codigo + "', 'antigo')");
  // Other connections, the window's included, cannot see the rows until they are committed.
  banco.Conexao().Confirmar();
}

}  // namespace caldoria::test
