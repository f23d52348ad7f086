#include "app/window/TFPrincipal.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QValidator>
#include <algorithm>
#include <cstdio>
#include <future>

#include "app/window/CaixaDeCaminho.h"
#include "app/window/Dialogos.h"
#include "app/window/Logo.h"
#include "controller/ExecucaoConversao.h"
#include "excel/CargaDaAba.h"
#include "platform/firebird/NomeDoBanco.h"
#include "platform/text/Erro.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/FormatosDePlanilha.h"

namespace caldoria::window {
namespace {

const char* const kFiltroBanco = "Banco Firebird (*.FB;*.FDB;*.GDB)|*.FB; *.FDB;*.GDB";
const char* const kChaveUsuario = "banco/usuario";
// The last database connected, connected again at the next start.
const char* const kChaveBanco = "banco/caminho";
// Whether each run copies the products it replaces (true unless set to false).
const char* const kChaveCopias = "copias/guardar";
// Whether each run asks before it deletes the products (true unless set to false: a shop that
// converts unattended).
const char* const kChaveConfirmar = "conversao/confirmar";

// The system's own font, at the size at which every caption fits its place.
constexpr qreal kTamanhoFonte = 8;

template <typename Controle>
Controle* Colocar(Controle* controle, const char* nome, int x, int y, int largura = 0, int altura = 0) {
  controle->setObjectName(QString::fromLatin1(nome));
  if (largura > 0)
    controle->setGeometry(x, y, largura, altura);
  else
    controle->move(x, y);
  return controle;
}

// A caption stays whole at its place: where the system font is wider than the place allows, the
// letters are narrowed, and only past that made smaller.
void Encaixar(QLabel* rotulo, int direita) {
  QFont fonte = rotulo->font();
  const int largura = direita - rotulo->x();
  for (int estreitamento = 100; rotulo->sizeHint().width() > largura && estreitamento > 75;
       estreitamento -= 5) {
    fonte.setStretch(estreitamento - 5);
    rotulo->setFont(fonte);
  }
  while (rotulo->sizeHint().width() > largura && fonte.pointSizeF() > 6) {
    fonte.setPointSizeF(fonte.pointSizeF() - 0.5);
    rotulo->setFont(fonte);
  }
  rotulo->adjustSize();
}

// A bold caption whose text may reach the x `direita`.
QLabel* Rotulo(QWidget* pai, const char* nome, const char* texto, int x, int y, int direita) {
  auto* rotulo = Colocar(new QLabel(QString::fromUtf8(texto), pai), nome, x, y);
  QFont negrito = rotulo->font();
  negrito.setBold(true);
  rotulo->setFont(negrito);
  Encaixar(rotulo, direita);
  return rotulo;
}

QPushButton* Botao(QWidget* pai, const char* nome, const char* texto, QStyle::StandardPixmap figura, int x,
                   int y, int largura, int altura) {
  auto* botao = Colocar(new QPushButton(QString::fromUtf8(texto), pai), nome, x, y, largura, altura);
  botao->setIcon(pai->style()->standardIcon(figura));
  return botao;
}

std::string CaminhoDoSistema(const QString& caminho) {
  return QFile::encodeName(caminho).toStdString();
}

QString Produtos(int64_t quantos) {
  return QString::number(quantos) + (quantos == 1 ? QStringLiteral(" produto") : QStringLiteral(" produtos"));
}

// "21/12/2026 05:19:44" of a copy's "2026-12-21 05:19:44", as the operators write a date.
QString DataDaCopia(const std::string& data) {
  const QDateTime quando =
      QDateTime::fromString(QString::fromStdString(data), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return quando.isValid() ? quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : NaTela(data);
}

QString DescreverCopia(const DescricaoCopia& copia) {
  QString linha = DataDaCopia(copia.data);
  if (copia.produtos >= 0) linha += QStringLiteral("   ") + Produtos(copia.produtos);
  return linha;
}

// The row number holds the digits 0 to 9 alone, however the text comes in: typed with any modifier,
// pasted, dropped, composed. Whatever else comes in is dropped and the digits kept.
class SoDigitos : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& texto, int& posicao) const override {
    QString digitos;
    int antes = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
      if (texto[i] >= QLatin1Char('0') && texto[i] <= QLatin1Char('9'))
        digitos += texto[i];
      else if (i < posicao)
        ++antes;
    }
    posicao -= antes;
    texto = digitos;
    return Acceptable;
  }
};

}  // namespace

QString NaTela(const std::string& win1252) {
  return QString::fromStdString(Win1252ParaUtf8(win1252));
}

std::string DaTela(const QString& texto) {
  return Utf8ParaWin1252(texto.toStdString());
}

TFPrincipal::TFPrincipal(Dialogos& dialogos, QSettings& configuracoes,
                         std::chrono::milliseconds intervaloProgresso)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dialogos_(dialogos),
      configuracoes_(configuracoes),
      controlador_(*this, intervaloProgresso),
      intervaloProgresso_(intervaloProgresso) {
  setObjectName(QStringLiteral("FPrincipal"));
  setWindowTitle(QStringLiteral("Conversor Caldoria"));
  QFont fonte = QApplication::font();
  fonte.setPointSizeF(kTamanhoFonte);
  setFont(fonte);
  setFixedSize(731, 304);
  CriarControles();

  controlador_.dbVentora().DefinirPedidoDeSenha([this]() -> std::optional<std::string> {
    const auto senha = dialogos_.PedirSenha(this, QString::fromStdString(controlador_.dbVentora().Usuario()));
    if (!senha) return std::nullopt;
    return senha->toStdString();
  });

  // FormCreate
  HabilitarControles();
  qApp->installEventFilter(this);

  if (const QScreen* tela = QGuiApplication::primaryScreen())
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), tela->availableGeometry()));
}

// Controls going away move the focus: nothing is to be shown in them any more.
TFPrincipal::~TFPrincipal() {
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TFPrincipal::CriarControles() {
  auto* cabecalho = Colocar(new QFrame(this), "pnlCabecalho", 0, 0, 731, 76);
  cabecalho->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* logo = Colocar(new QLabel(cabecalho), "imgLogo", 5, 3, 179, 68);
  logo->setPixmap(DesenharLogo(logo->size()));
  logo->setScaledContents(true);
  auto* titulo = Rotulo(cabecalho, "lblTitulo", "Conversor Caldoria", 225, 13, 726);
  QFont fonteTitulo = titulo->font();
  fonteTitulo.setPointSizeF(10);
  titulo->setFont(fonteTitulo);
  Encaixar(titulo, 726);
  // The way back, in the header's free right part: the controls below keep their places.
  btRestaurar = Botao(cabecalho, "btRestaurar", "&Restaurar…", QStyle::SP_BrowserReload, 615, 23, 110, 30);

  Label4 = Rotulo(this, "Label4", "Caminho do banco Ventora:", 9, 76, 726);
  CaminhoVentora = Colocar(new CaixaDeCaminho(this), "CaminhoVentora", 5, 92, 663, 19);
  btAbrirVentora = Botao(this, "btAbrirVentora", "&Abrir", QStyle::SP_DirOpenIcon, 673, 88, 52, 25);
  btAbrirVentora->setIconSize(QSize(12, 12));  // a narrow button: room on both sides of the caption

  Label2 = Rotulo(this, "Label2", "Caminho do arquivo a ser convertido:", 5, 116, 555);
  Caminho = Colocar(new CaixaDeCaminho(this), "Caminho", 5, 132, 548, 19);
  Caminho->setReadOnly(true);
  Caminho->setFocusPolicy(Qt::ClickFocus);  // read and copied, never typed: out of the Tab chain
  Label3 = Rotulo(this, "Label3", "Escolher a planilha:", 559, 114, 726);
  MostraPlanilha = Colocar(new QComboBox(this), "MostraPlanilha", 560, 131, 105, 21);
  Btabrir = Botao(this, "Btabrir", "&Abrir", QStyle::SP_DialogOpenButton, 673, 128, 52, 25);
  Btabrir->setIconSize(QSize(12, 12));

  Label5 = Rotulo(this, "Label5", "Informe a linha do último registro da planilha", 8, 157, 262);
  NumLinha = Colocar(new QLineEdit(this), "NumLinha", 266, 156, 75, 19);
  NumLinha->setValidator(new SoDigitos(NumLinha));

  gbxAdicionais =
      Colocar(new QGroupBox(QStringLiteral("| Campos Adicionais |"), this), "gbxAdicionais", 8, 184, 481, 41);
  QFont negrito = gbxAdicionais->font();
  negrito.setBold(true);
  gbxAdicionais->setFont(negrito);
  // The caption sits on the frame's top line, as on the shops' old window, so that the check box
  // below it is inside the frame.
  gbxAdicionais->setStyleSheet(
      QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
                     "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
  chkProdutos =
      Colocar(new QCheckBox(QStringLiteral("Produtos"), gbxAdicionais), "chkProdutos", 16, 16, 97, 17);
  QFont normal = negrito;
  normal.setBold(false);
  chkProdutos->setFont(normal);

  btOK = Botao(this, "btOK", "&Efetuar Conversão", QStyle::SP_DialogApplyButton, 493, 194, 142, 30);
  btSair = Botao(this, "btSair", "&Sair", QStyle::SP_DialogCloseButton, 646, 194, 78, 30);

  lblAguarde = Rotulo(this, "lblAguarde", "...", 3, 238, 726);
  Barra = Colocar(new QProgressBar(this), "Barra", 3, 255, 721, 17);
  Barra->setTextVisible(true);
  Barra->setAlignment(Qt::AlignCenter);
  MostrarBarra();
  stbStatus = Colocar(new QStatusBar(this), "stbStatus", 0, 304 - 19, 731, 19);
  stbStatus->setSizeGripEnabled(false);

  AoClicar(btAbrirVentora, &TFPrincipal::btAbrirVentoraClick);
  AoClicar(Btabrir, &TFPrincipal::BtabrirClick);
  AoClicar(btOK, &TFPrincipal::btOKClick);
  AoClicar(btSair, &TFPrincipal::btSairClick);
  AoClicar(btRestaurar, &TFPrincipal::btRestaurarClick);
  connect(MostraPlanilha, &QComboBox::currentIndexChanged, this,
          [this](int indice) { Tratar([&] { MostraPlanilhaChange(indice); }); });
  connect(CaminhoVentora, &QLineEdit::returnPressed, this,
          [this] { Tratar([&] { CaminhoVentoraEnter(); }); });
  // A name typed and left without connecting gives way to the connected database's; "Abrir" beside
  // the box is still typing, for it connects to what was typed.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
    if ((antes == CaminhoVentora || antes == btAbrirVentora) && agora != nullptr && agora->window() == this &&
        agora != CaminhoVentora && agora != btAbrirVentora)
      MostrarBancoConectado();
  });
  OrdenarEDescrever();
}

// The Tab order follows the work: the database, the workbook, its sheet and last row, the options,
// the run, the exit; then the way back. The workbook's path is read, not typed, and is left out.
// Screen readers name every control by its caption, its label, or a name of its own.
void TFPrincipal::OrdenarEDescrever() {
  const QWidget* ordem[] = {CaminhoVentora, btAbrirVentora, Btabrir, MostraPlanilha, NumLinha,
                            chkProdutos,    btOK,           btSair,  btRestaurar};
  for (size_t i = 0; i + 1 < std::size(ordem); ++i)
    setTabOrder(const_cast<QWidget*>(ordem[i]), const_cast<QWidget*>(ordem[i + 1]));
  Label4->setBuddy(CaminhoVentora);
  Label2->setBuddy(Caminho);
  Label3->setBuddy(MostraPlanilha);
  Label5->setBuddy(NumLinha);
  btAbrirVentora->setAccessibleName(QStringLiteral("Abrir banco de dados"));
  Btabrir->setAccessibleName(QStringLiteral("Abrir planilha"));
  Barra->setAccessibleName(QStringLiteral("Progresso"));
  stbStatus->setAccessibleName(QStringLiteral("Situação"));
  findChild<QLabel*>(QStringLiteral("imgLogo"))->setAccessibleName(QStringLiteral("Logotipo da Caldoria"));
}

void TFPrincipal::Tratar(const std::function<void()>& manipulador) {
  try {
    manipulador();
  } catch (const std::exception& erro) {
    MostrarErro(erro.what());
  }
}

// A button pressed by its access key leaves the focus where it was: a name being typed in the
// database box is given up first, unless the button is the box's own "Abrir".
void TFPrincipal::AoClicar(QAbstractButton* botao, void (TFPrincipal::*manipulador)()) {
  connect(botao, &QAbstractButton::clicked, this, [this, botao, manipulador] {
    if (botao != btAbrirVentora) MostrarBancoConectado();
    Tratar([&] { (this->*manipulador)(); });
  });
}

void TFPrincipal::Avisar(const QString& texto) {
  dialogos_.Mensagem(this, Dialogos::Tipo::Alerta, texto);
}

// Choosing the database --------------------------------------------------------------------------

// A name typed in the box and not yet connected is opened; otherwise the dialog chooses a file.
void TFPrincipal::btAbrirVentoraClick() {
  if (!BancoDigitado().isEmpty()) {
    CaminhoVentoraEnter();
    return;
  }
  const QString escolhido = dialogos_.AbrirArquivo(this, QString::fromUtf8(kFiltroBanco));
  if (escolhido.isEmpty()) return;  // cancelled: the box keeps naming the connected database
  EscolherBanco(escolhido);
}

// The name in the box when it is not the connected database's: a local path made absolute, so that
// it names the same file at the next start; a server's name as typed. Empty otherwise.
QString TFPrincipal::BancoDigitado() const {
  QString nome = CaminhoVentora->text().trimmed();
  if (!nome.isEmpty() && !firebird::NoServidor(nome.toStdString()) && QDir::isRelativePath(nome))
    nome = QDir::current().absoluteFilePath(nome);
  return nome == BancoConectado() ? QString() : nome;
}

// Enter in the box: the name typed is connected. When it cannot be, the box keeps it, selected, for
// the operator to mend it; leaving the box then shows the connected database again (none).
void TFPrincipal::CaminhoVentoraEnter() {
  if (controlador_.EmExecucao()) return;
  const QString digitado = CaminhoVentora->text(), nome = BancoDigitado();
  if (nome.isEmpty()) {
    MostrarBancoConectado();
    return;
  }
  try {
    Conectar(nome);
  } catch (...) {
    CaminhoVentora->setText(digitado);
    CaminhoVentora->setFocus();
    CaminhoVentora->selectAll();
    throw;
  }
}

void TFPrincipal::EscolherBanco(const QString& caminho) {
  Tratar([&] { Conectar(caminho); });
}

void TFPrincipal::AbrirBancoDaPartida(const std::optional<QString>& banco) {
  if (banco) {
    EscolherBanco(*banco);
    return;
  }
  const QString ultimo = configuracoes_.value(kChaveBanco).toString();
  if (ultimo.isEmpty()) return;
  try {
    Conectar(ultimo);
  } catch (const std::exception& erro) {
    Avisar(QStringLiteral("Não foi possível abrir o banco de dados usado da última vez, %1.\r"
                          "Escolha o banco de dados do Ventora em \"Abrir\" ou digite o nome dele na "
                          "caixa do banco.\r%2")
               .arg(ultimo, NaTela(erro.what())));
  }
}

// The box names the database connected, or nothing: the one that failed is no longer connected, and
// neither is the one before it. Only a connection that holds is kept in the settings.
void TFPrincipal::Conectar(const QString& nome) {
  controlador_.dbVentora().DefinirUsuario(
      configuracoes_.value(kChaveUsuario, QStringLiteral("SYSDBA")).toString().toStdString());
  try {
    controlador_.AbrirBanco(CaminhoDoSistema(nome));
  } catch (...) {
    MostrarBancoConectado();
    throw;
  }
  MostrarBancoConectado();
  if (configuracoes_.value(kChaveBanco).toString() != nome) configuracoes_.setValue(kChaveBanco, nome);
}

QString TFPrincipal::BancoConectado() const {
  const firebird::Banco& banco = controlador_.dbVentora();
  return banco.Conectado() ? QFile::decodeName(banco.Nome().c_str()) : QString();
}

void TFPrincipal::MostrarBancoConectado() {
  const QString conectado = BancoConectado();
  if (CaminhoVentora->text() != conectado) CaminhoVentora->setText(conectado);
}

// Choosing the workbook --------------------------------------------------------------------------

void TFPrincipal::BtabrirClick() {
  const QString escolhido = dialogos_.AbrirArquivo(this, QString::fromUtf8(workbook::kFiltroDePlanilhas));
  if (escolhido.isEmpty()) return;  // cancelled: the workbook listed stays as it was
  EscolherPlanilha(escolhido);
}

void TFPrincipal::EscolherPlanilha(const QString& caminho) {
  Tratar([&] {
    Caminho->setText(caminho);
    ListarPlanilhas();
    // The proposal is the first worksheet's, the one chosen; without one the operator types it.
    ProporUltimaLinha(1);
  });
}

void TFPrincipal::ListarPlanilhas() {
  // The workbook's choice proposes the first sheet's row itself, once the list is complete.
  const QSignalBlocker semProposta(MostraPlanilha);
  MostraPlanilha->clear();
  for (const std::string& aba : controlador_.ListarPlanilhas(CaminhoDoSistema(Caminho->text())))
    MostraPlanilha->addItem(NaTela(aba));
  MostraPlanilha->setCurrentIndex(MostraPlanilha->count() > 0 ? 0 : -1);
}

// Another sheet chosen: its own last used row is proposed, as the first sheet's is when the workbook
// is chosen.
void TFPrincipal::MostraPlanilhaChange(int indice) {
  if (indice >= 0) ProporUltimaLinha(indice + 1);
}

// The last used row of worksheet `aba` in the row box; when it cannot be read, the box keeps its
// text and takes the focus, for the operator to type it.
void TFPrincipal::ProporUltimaLinha(int aba) {
  try {
    NumLinha->setText(QString::number(controlador_.UltimaLinha(aba)));
  } catch (const std::exception&) {
    NumLinha->setFocus();
  }
}

// The run ----------------------------------------------------------------------------------------

void TFPrincipal::btOKClick() {
  if (NumLinha->text().isEmpty()) {
    Avisar(QStringLiteral("Favor informar o numero da linha onde o último registro se encontra na planilha"));
    NumLinha->setFocus();
    return;
  }
  try {
    LerUltimaLinha(DaTela(NumLinha->text()));
  } catch (const std::exception& erro) {
    Avisar(NaTela(erro.what()));
    NumLinha->setFocus();
    return;
  }
  if (CamposInvalidos()) return;
  controlador_.GuardarCopias(configuracoes_.value(kChaveCopias, true).toBool());
  if (configuracoes_.value(kChaveConfirmar, true).toBool())
    controlador_.DefinirConfirmacao([this](const ResumoDaConversao& resumo) {
      return dialogos_.Confirmar(this, QStringLiteral("Confirmação"), NaTela(TextoDaConfirmacao(resumo)),
                                 QStringLiteral("&Substituir"), QStringLiteral("Cancelar"));
    });
  else
    controlador_.DefinirConfirmacao(nullptr);
  controlador_.Converter(MostraPlanilha->currentIndex() + 1, DaTela(NumLinha->text()));
}

// The way back ------------------------------------------------------------------------------------

// A kept copy of the connected database, chosen from the list and confirmed, goes back into the
// table through the controller, which shows its progress and outcome as a run's.
void TFPrincipal::btRestaurarClick() {
  if (!controlador_.dbVentora().Conectado()) {
    Avisar(NaTela(MensagemSemBanco()));
    btAbrirVentora->setFocus();
    return;
  }
  // The copies kept so far are listed whatever the setting says of the next ones.
  controlador_.GuardarCopias(true);
  const std::vector<DescricaoCopia> copias = controlador_.CopiasDoBanco();
  if (copias.empty()) {
    Avisar(
        QStringLiteral("Não há cópias deste banco de dados para restaurar. Cada conversão guarda uma "
                       "cópia dos produtos que substitui; uma conversão feita com as cópias desligadas "
                       "(copias/guardar=false nas configurações) não guarda nenhuma."));
    return;
  }
  QStringList linhas;
  for (const DescricaoCopia& copia : copias) linhas << DescreverCopia(copia);
  const std::optional<int> escolhida = dialogos_.EscolherCopia(this, linhas);
  if (!escolhida || *escolhida < 0 || *escolhida >= static_cast<int>(copias.size())) return;
  const DescricaoCopia& copia = copias[*escolhida];
  const bool guardar = configuracoes_.value(kChaveCopias, true).toBool();
  QString texto = QStringLiteral("Restaurar os produtos do banco de dados\r%1\rcom a cópia de %2")
                      .arg(BancoConectado(), DataDaCopia(copia.data));
  if (copia.produtos >= 0) texto += QStringLiteral(" (%1)").arg(Produtos(copia.produtos));
  texto += QStringLiteral("?\r\rA tabela tem agora %1, que serão apagados e substituídos pelos da cópia.")
               .arg(Produtos(controlador_.ProdutosNoBanco()));
  texto += guardar ? QStringLiteral(
                         "\rAntes, uma cópia deles será guardada: esta restauração também pode ser "
                         "desfeita.")
                   : QStringLiteral(
                         "\rAs cópias estão desligadas (copias/guardar=false): nenhuma cópia "
                         "deles será guardada.");
  if (!dialogos_.Confirmar(this, QStringLiteral("Confirmação"), texto, QStringLiteral("&Restaurar"),
                           QStringLiteral("Cancelar")))
    return;
  controlador_.GuardarCopias(guardar);
  controlador_.Restaurar(copia.arquivo);
}

bool TFPrincipal::CamposInvalidos() {
  if (Caminho->text().isEmpty()) {
    Avisar(QStringLiteral("Favor informar o caminho do arquivo a ser convertido!"));
    Btabrir->setFocus();
    return true;
  }
  if (MostraPlanilha->currentIndex() == -1) {
    Avisar(QStringLiteral("Favor selecionar uma planilha para ser convertida!"));
    MostraPlanilha->setFocus();
    return true;
  }
  if (!controlador_.dbVentora().Conectado()) {
    Avisar(NaTela(MensagemSemBanco()));
    btAbrirVentora->setFocus();
    return true;
  }
  return false;
}

void TFPrincipal::HabilitarControles() {
  Habilitar(true);
}

void TFPrincipal::DesabilitarControles() {
  Habilitar(false);
}

// The six input controls, in this order, and the restore; the row number and the workbook's path are
// not touched. The database box stays readable and takes no name while a run uses the database.
void TFPrincipal::Habilitar(bool habilitados) {
  for (QWidget* controle : std::initializer_list<QWidget*>{Btabrir, btAbrirVentora, btOK, btSair,
                                                           gbxAdicionais, MostraPlanilha, btRestaurar})
    controle->setEnabled(habilitados);
  CaminhoVentora->setReadOnly(!habilitados);
}

// Closing and keys -------------------------------------------------------------------------------

void TFPrincipal::btSairClick() {
  close();
}

void TFPrincipal::Interromper(int sinal) {
  sinal_ = sinal;
  controlador_.dbVentora().CancelarOperacao();
  // The event loops belong to the window's thread: whichever runs now, a dialog's or the run's
  // passes, ends there, and every one after it returns at once.
  QMetaObject::invokeMethod(
      this, [sinal] { QCoreApplication::exit(128 + sinal); }, Qt::QueuedConnection);
}

void TFPrincipal::closeEvent(QCloseEvent* evento) {
  // FormClose: never while a run is in progress, and without a word.
  if (controlador_.EmExecucao())
    evento->ignore();
  else
    evento->accept();
}

bool TFPrincipal::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress) return false;
  auto* controle = qobject_cast<QWidget*>(alvo);
  if (controle == nullptr || controle->window() != this) return false;
  auto* tecla = static_cast<QKeyEvent*>(evento);
  // Key preview: the window sees the key before the control that has the focus.
  return FormKeyDown(tecla) || EnterNoBotao(alvo, tecla);
}

// Esc gives up a name being typed in the database box; else it closes the window.
bool TFPrincipal::FormKeyDown(QKeyEvent* tecla) {
  if (tecla->key() != Qt::Key_Escape) return false;
  if (CaminhoVentora->text() != BancoConectado()) {
    MostrarBancoConectado();
    return true;
  }
  // While the run waits on its long call, a transaction is open (and not to be asked about).
  if (aguardando_ || controlador_.TransacaoAberta()) return false;
  close();
  return true;
}

// Enter, of the main keys or the keypad, presses the button that has the focus, as in a dialog.
bool TFPrincipal::EnterNoBotao(QObject* alvo, QKeyEvent* tecla) {
  auto* botao = qobject_cast<QPushButton*>(alvo);
  if (botao == nullptr || (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)) return false;
  if (botao->isEnabled() && !tecla->isAutoRepeat()) botao->click();
  return true;
}

// What a run shows -------------------------------------------------------------------------------

void TFPrincipal::Fase(const std::string& texto) {
  lblAguarde->setText(NaTela(texto));
  Encaixar(lblAguarde, 726);
}

void TFPrincipal::Status(const std::string& texto) {
  stbStatus->showMessage(NaTela(texto));
}

void TFPrincipal::MaximoBarra(int32_t maximo) {
  maximoBarra_ = maximo;
  MostrarBarra();
}

void TFPrincipal::PosicaoBarra(int32_t posicao) {
  posicaoBarra_ = posicao;
  MostrarBarra();
}

// A gauge keeps its position within its range and shows the truncated percentage, 0% when its
// maximum is 0; a Qt bar of range 0 to 0 would show a busy indicator instead.
void TFPrincipal::MostrarBarra() {
  const int32_t maximo = std::max(maximoBarra_, 0);
  const int32_t posicao = std::clamp(posicaoBarra_, 0, maximo);
  Barra->setRange(0, std::max(maximo, 1));
  Barra->setValue(posicao);
  const int64_t porcento = maximo > 0 ? int64_t{posicao} * 100 / maximo : 0;
  Barra->setFormat(QString::number(porcento) + QLatin1Char('%'));
}

void TFPrincipal::ProcessarMensagens() {
  QCoreApplication::processEvents();
  if (Interrompida()) throw Erro(Win1252(kMensagemInterrompida));
}

// The control that had the focus gets it back after the run: disabling it sent the focus elsewhere.
void TFPrincipal::Gravado() {
  gravado_ = true;
  if (aoGravar_) aoGravar_(true);
}

void TFPrincipal::Ocupado(bool ocupado) {
  if (ocupado) {
    gravado_ = false;
    if (aoGravar_) aoGravar_(false);
    focoAntesDaRodada_ = QApplication::focusWidget();
    DesabilitarControles();
  } else {
    HabilitarControles();
    if (focoAntesDaRodada_ && focoAntesDaRodada_->window() == this) focoAntesDaRodada_->setFocus();
  }
}

// The call runs on a thread of its own while this one keeps the window painting and refusing to
// close; the database is used by one thread at a time, since nothing here touches it meanwhile. The
// call counts nothing, so the status line counts the time it takes, in tenths of a second: however
// long it lasts, something on the screen moves. The status the step had comes back afterwards.
void TFPrincipal::Aguardar(const std::function<void()>& trabalho) {
  aguardando_ = true;
  const QString status = stbStatus->currentMessage();
  const auto inicio = std::chrono::steady_clock::now();
  auto feito = std::async(std::launch::async, trabalho);
  const auto passo = std::max(intervaloProgresso_, std::chrono::milliseconds(1));
  int64_t mostrado = -1;
  while (feito.wait_for(passo) != std::future_status::ready) {
    const int64_t decimos =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
            .count() /
        100;
    if (decimos != mostrado)
      stbStatus->showMessage(QStringLiteral("Aguarde… %1,%2 s").arg(decimos / 10).arg(decimos % 10));
    mostrado = decimos;
    QCoreApplication::processEvents();
  }
  aguardando_ = false;
  if (mostrado >= 0) stbStatus->showMessage(status);
  feito.get();
}

void TFPrincipal::Alerta(const std::string& texto) {
  if (sinal_ != 0) return;
  dialogos_.Mensagem(this, Dialogos::Tipo::Alerta, NaTela(texto));
}

// A window that a signal ends shows no more boxes; a run it interrupted says so on standard error,
// as the command line does.
void TFPrincipal::MostrarErro(const std::string& texto) {
  if (sinal_ != 0) {
    if (EmExecucao() || texto == Win1252(kMensagemInterrompida))
      std::fprintf(stderr, "%s\n", kMensagemInterrompida);
    return;
  }
  dialogos_.Mensagem(this, Dialogos::Tipo::Erro, NaTela(texto));
}

void TFPrincipal::Informacao(const std::string& texto) {
  if (sinal_ != 0) return;
  dialogos_.Mensagem(this, Dialogos::Tipo::Informacao, NaTela(texto));
}

}  // namespace caldoria::window
