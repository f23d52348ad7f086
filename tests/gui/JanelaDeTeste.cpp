#include "gui/JanelaDeTeste.h"

#include <QStyle>

namespace caldoria::teste {

QString Q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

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
      if (quadros.empty() || !(quadros.back() == agora)) quadros.push_back(std::move(agora));
    }
  }
  return false;
}

JanelaTest::JanelaTest()
    : configuracoes(QString::fromStdString(banco.Pasta() + "/janela.ini"), QSettings::IniFormat) {
  // The copies of each test's runs go to its own folder.
  setenv("XDG_DATA_HOME", (banco.Pasta() + "/dados").c_str(), 1);
}

void JanelaTest::AbrirJanela(std::chrono::milliseconds intervaloProgresso) {
  janela = std::make_unique<janela::TFPrincipal>(dialogos, configuracoes, intervaloProgresso);
  janela->show();
  QApplication::setActiveWindow(janela.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
}

void JanelaTest::TearDown() {
  EXPECT_TRUE(dialogos.semResposta.empty()) << "diálogos sem resposta: " << dialogos.semResposta.size();
  janela.reset();
}

QString JanelaTest::Foco() const {
  const QWidget* foco = QApplication::focusWidget();
  return foco ? foco->objectName() : QString();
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

void JanelaTest::Semear(const std::vector<std::string>& codigos) {
  for (const auto& codigo : codigos)
    banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('" + codigo + "', 'antigo')");
  banco.Conexao().Confirmar();
}

}  // namespace caldoria::teste
