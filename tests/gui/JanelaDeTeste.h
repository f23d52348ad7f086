#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/window/TFPrincipal.h"
#include "gui/DialogosRespondidos.h"
#include "support/BancoDeTeste.h"
#include "support/ListaDeProdutos.h"

namespace caldoria::test {

// What the operator sees at one paint of the window.
struct Quadro {
  QString fase, status, barra;
  bool ocupado = false;  // the run's controls are disabled
  bool operator==(const Quadro&) const = default;
};

inline void PrintTo(const Quadro& q, std::ostream* os) {
  *os << "{" << q.fase.toStdString() << " | " << q.status.toStdString() << " | " << q.barra.toStdString()
      << (q.ocupado ? " | ocupada}" : "}");
}

// Records what the window shows each time it paints, one frame per change.
class Pintura : public QObject {
 public:
  explicit Pintura(QWidget* janela);
  std::vector<Quadro> quadros;
  // The frame as it stands now, painted or not.
  Quadro Agora() const;

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  QWidget* janela_;
};

// The real window over a scratch database of its own, its dialogs answered by the test and its
// settings in a scratch file.
class JanelaTest : public ::testing::Test {
 protected:
  JanelaTest();
  void SetUp() override { AbrirJanela(); }
  void TearDown() override;

  void AbrirJanela(std::chrono::milliseconds intervaloProgresso = kIntervaloProgresso);

  template <typename Controle = QWidget>
  Controle* Achar(const char* nome) {
    auto* controle = janela->findChild<Controle*>(QString::fromLatin1(nome));
    EXPECT_NE(controle, nullptr) << nome;
    return controle;
  }
  void Clicar(const char* botao) { QTest::mouseClick(Achar<QPushButton>(botao), Qt::LeftButton); }
  // The box's whole text, however the box shows it.
  QString Texto(const char* edicao) { return Achar<QLineEdit>(edicao)->text(); }
  // The box's text replaced by `texto`, typed key by key with the focus in the box.
  void Digitar(const char* edicao, const QString& texto);
  QString Foco() const;

  // Ready to convert: the database and the list chosen through their dialogs, without a word.
  void Preparar(const std::string& lista);
  // "Efetuar Conversão" clicked, the confirmation, if the run asks it, answered "&Substituir" (true)
  // or "Cancelar".
  void Converter(bool substituir = true);

  // Both files chosen through their dialogs, as the operator does.
  void EscolherBanco(const std::string& caminho);
  void EscolherPlanilha(const std::string& caminho);
  std::string Lista(const std::vector<std::pair<std::string, std::string>>& produtos,
                    const std::string& nome = "lista.csv");

  // CODPROD and DESCRICAO of every product of a database, in code order.
  static std::vector<firebird::Banco::Linha> Produtos(firebird::Banco& conexao);
  // Every column of every product, as literals that read back exactly: two tables are equal when
  // these are.
  static std::vector<std::string> Foto(firebird::Banco& conexao);
  // The files of the test's copies folder, each with its size.
  std::vector<std::pair<std::string, uintmax_t>> Copias() const;
  void Semear(const std::vector<std::string>& codigos);

  BancoDeTeste banco;
  DialogosRespondidos dialogos;
  QSettings configuracoes;
  std::unique_ptr<window::TFPrincipal> janela;
};

QString Q(const char* utf8);

// "Item 1" at 1.5, "Item 2" at 2.5...
std::vector<std::pair<std::string, std::string>> Itens(int n);

}  // namespace caldoria::test
