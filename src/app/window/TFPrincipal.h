#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "controller/Controlador.h"
#include "platform/presentation/Apresentacao.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QStatusBar;

namespace caldoria::window {

class CaixaDeCaminho;
class Dialogos;

// The tool's one window. The operator chooses the database file, or types its name or a server's
// `host:path` (the tool connects at once), and the workbook (its sheets are listed and its last row
// proposed), then starts the conversion, confirms what it is about to replace and watches it; a kept copy of
// the products puts them back. The work itself is the Controlador's; the window owns its controls and shows
// what the run reports. Every control carries its name as its object name.
class TFPrincipal : public QWidget, public Apresentacao {
  Q_OBJECT

 public:
  // The user name of the connection comes from `configuracoes` ("banco/usuario", "SYSDBA" unless
  // set); a server that wants a password has it asked through `dialogos`, and it is never stored.
  // Each run asks "Confirmação" before it deletes anything unless "conversao/confirmar" is false, and
  // copies what it replaces unless "copias/guardar" is false; the restore follows the latter too.
  TFPrincipal(Dialogos& dialogos, QSettings& configuracoes,
              std::chrono::milliseconds intervaloProgresso = kIntervaloProgresso);
  ~TFPrincipal() override;

  // What choosing a file in the two dialogs does; the start options call them too. An error is shown
  // in an error box. A database connected is kept in the settings ("banco/caminho") for the next start.
  void EscolherBanco(const QString& caminho);
  void EscolherPlanilha(const QString& caminho);
  // The database of the start: `banco` when the start options name one, else the one kept in the
  // settings, whose failure is a warning that leaves the window without a database.
  void AbrirBancoDaPartida(const std::optional<QString>& banco);

  bool EmExecucao() const { return controlador_.EmExecucao(); }

  // A signal asks the window to end, from any thread: the database call in progress is cancelled,
  // a run stops at its next step and rolls back, an open dialog closes, and the application leaves
  // its event loop with 128 + `sinal`. Idle, it ends at once.
  void Interromper(int sinal);
  // Told when a run has committed (true) and when the next one begins (false): the signals' watcher
  // lets a committed run finish.
  void AoGravar(std::function<void(bool gravado)> aoGravar) { aoGravar_ = std::move(aoGravar); }

  // What a run shows.
  void Fase(const std::string& texto) override;
  void Status(const std::string& texto) override;
  void MaximoBarra(int32_t maximo) override;
  void PosicaoBarra(int32_t posicao) override;
  void ProcessarMensagens() override;
  void Ocupado(bool ocupado) override;
  void Aguardar(const std::function<void()>& trabalho) override;
  bool Interrompida() const override { return sinal_ != 0 && !gravado_; }
  void Gravado() override;
  void Alerta(const std::string& texto) override;
  void MostrarErro(const std::string& texto) override;
  void Informacao(const std::string& texto) override;

 protected:
  void closeEvent(QCloseEvent* evento) override;             // FormClose
  bool eventFilter(QObject* alvo, QEvent* evento) override;  // key preview, Enter on a button

 private:
  void CriarControles();

  void BtabrirClick();
  void btAbrirVentoraClick();
  void CaminhoVentoraEnter();
  void Conectar(const QString& nome);
  QString BancoDigitado() const;
  // The database connected, as the screen names it; empty when none is.
  QString BancoConectado() const;
  void MostrarBancoConectado();
  void OrdenarEDescrever();
  void btSairClick();
  void btOKClick();
  void btRestaurarClick();
  bool FormKeyDown(QKeyEvent* tecla);
  bool EnterNoBotao(QObject* alvo, QKeyEvent* tecla);
  void ListarPlanilhas();
  void MostraPlanilhaChange(int indice);
  void ProporUltimaLinha(int aba);
  void HabilitarControles();
  void DesabilitarControles();
  void Habilitar(bool habilitados);
  bool CamposInvalidos();

  // The application's top-level handler: what escapes a handler ends it and is shown in an error
  // box, and the window stays usable.
  void Tratar(const std::function<void()>& manipulador);
  void AoClicar(QAbstractButton* botao, void (TFPrincipal::*manipulador)());
  void Avisar(const QString& texto);

  void MostrarBarra();

  Dialogos& dialogos_;
  QSettings& configuracoes_;
  Controlador controlador_;
  int32_t maximoBarra_ = 100, posicaoBarra_ = 0;
  std::chrono::milliseconds intervaloProgresso_;
  bool aguardando_ = false;
  std::atomic<int> sinal_{0};  // the signal that ends the window, 0 while none has come
  bool gravado_ = false;       // the run in progress has committed
  std::function<void(bool)> aoGravar_;
  QPointer<QWidget>
      focoAntesDaRodada_;  // a call of the run works on another thread: leave the database alone

  QLabel *Label2, *Label3, *Label4, *Label5, *lblAguarde;
  CaixaDeCaminho *CaminhoVentora, *Caminho;
  QLineEdit* NumLinha;
  QComboBox* MostraPlanilha;
  QPushButton *btAbrirVentora, *Btabrir, *btOK, *btSair, *btRestaurar;
  QGroupBox* gbxAdicionais;
  QCheckBox* chkProdutos;
  QProgressBar* Barra;
  QStatusBar* stbStatus;
};

// Texts inside the tool are Windows-1252; the screen's are Unicode.
QString NaTela(const std::string& win1252);
std::string DaTela(const QString& texto);

}  // namespace caldoria::window
