/*
 * Paints a line edit whose overlong text is cut in the middle while it lacks the focus. paintEvent
 * asks TextoMostrado what to show and paints by itself only when that differs from the stored
 * text, which painting leaves whole.
 */
#include "app/window/CaixaDeCaminho.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace caldoria::window {
namespace {

// The space QLineEdit keeps between its contents' rectangle and its text.
constexpr int kMargemHorizontal = 2, kMargemVertical = 1;

}  // namespace

CaixaDeCaminho::CaixaDeCaminho(QWidget* pai) : QLineEdit(pai) {
  connect(this, &QLineEdit::textChanged, this, [this](const QString& texto) { setToolTip(texto); });
}

QRect CaixaDeCaminho::AreaDoTexto() const {
  QStyleOptionFrame opcao;
  initStyleOption(&opcao);
  return style()
      ->subElementRect(QStyle::SE_LineEditContents, &opcao, this)
      .marginsRemoved(textMargins())
      .adjusted(kMargemHorizontal, kMargemVertical, -kMargemHorizontal, -kMargemVertical);
}

QString CaixaDeCaminho::TextoMostrado() const {
  if (hasFocus()) return text();
  // Measured against the rectangle paintEvent draws in, so that both agree on the room.
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, AreaDoTexto().width());
}

void CaixaDeCaminho::paintEvent(QPaintEvent* evento) {
  const QString mostrado = TextoMostrado();
  // Equal with the focus or when the text fits: QLineEdit then paints cursor and selection too.
  if (mostrado == text()) {
    QLineEdit::paintEvent(evento);
    return;
  }
  QPainter pintor(this);
  QStyleOptionFrame opcao;
  initStyleOption(&opcao);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opcao, &pintor, this);
  pintor.setPen(opcao.palette.color(QPalette::Text));
  pintor.drawText(AreaDoTexto(), Qt::AlignLeft | Qt::AlignVCenter, mostrado);
}

}  // namespace caldoria::window
