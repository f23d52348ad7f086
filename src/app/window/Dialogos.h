#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace caldoria::window {

// Every modal dialog of the window goes through here, so that a test can answer it in advance.
class Dialogos {
 public:
  enum class Tipo { Alerta, Erro, Informacao };

  virtual ~Dialogos() = default;
  // A message box with one button "OK", titled "Alerta", "Erro" or "Informação" and marked with the
  // kind's icon. A carriage return in the text breaks the line.
  virtual void Mensagem(QWidget* pai, Tipo tipo, const QString& texto) = 0;
  // A file-open dialog, with no title and no starting folder. The filter reads
  // "Description (*.A;*.B)|*.A; *.B", with more pairs of description and patterns after a further '|'.
  // Gives the chosen file, or the empty text when cancelled.
  virtual QString AbrirArquivo(QWidget* pai, const QString& filtro) = 0;
  // Asks for the password of `usuario`, its text hidden; nothing when cancelled.
  virtual std::optional<QString> PedirSenha(QWidget* pai, const QString& usuario) = 0;
  // A question with two buttons, `sim` and `nao`; `nao` is the default and Esc's, so that only a
  // deliberate choice goes on. True when `sim` was chosen. A carriage return breaks the line.
  virtual bool Confirmar(QWidget* pai, const QString& titulo, const QString& texto, const QString& sim,
                         const QString& nao) = 0;
  // A list of the kept copies, one a line, the first chosen, with "&Restaurar" and "Cancelar": the
  // chosen line's index, or nothing when cancelled.
  virtual std::optional<int> EscolherCopia(QWidget* pai, const QStringList& linhas) = 0;
};

// The real dialogs of Qt.
class DialogosQt final : public Dialogos {
 public:
  void Mensagem(QWidget* pai, Tipo tipo, const QString& texto) override;
  QString AbrirArquivo(QWidget* pai, const QString& filtro) override;
  std::optional<QString> PedirSenha(QWidget* pai, const QString& usuario) override;
  bool Confirmar(QWidget* pai, const QString& titulo, const QString& texto, const QString& sim,
                 const QString& nao) override;
  std::optional<int> EscolherCopia(QWidget* pai, const QStringList& linhas) override;
};

// A filter of the form above as Qt's name filters, one an entry: the description as the operator
// reads it, then every pattern in capitals and in small letters, since Linux file names keep their
// case.
QString FiltroQt(const QString& filtro);

}  // namespace caldoria::window
