#pragma once

#include <QLineEdit>

namespace caldoria::window {

// A box showing a path in normal text: a path too long for the box is shortened in the middle, so
// that the file's name and the start of its folder stay in sight, while it is shown and not edited
// (the box without the focus); the whole path is its text, its tooltip and what a screen reader reads.
class CaixaDeCaminho : public QLineEdit {
  Q_OBJECT

 public:
  explicit CaixaDeCaminho(QWidget* pai);

  // What the box shows now: its text, or the text shortened in the middle.
  QString TextoMostrado() const;

 protected:
  void paintEvent(QPaintEvent* evento) override;

 private:
  QRect AreaDoTexto() const;
};

}  // namespace caldoria::window
