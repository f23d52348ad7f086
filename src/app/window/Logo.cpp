/*
 * Draws the logo and the icon from the same three vector shapes, each fitted to the rectangle it
 * is given. DesenharLogo and DesenharIcone paint the gradient background, scale the painter to a
 * fixed grid and place the shapes on it. The shape helpers leave their own pen and brush set on
 * the painter, so whoever draws next sets its own.
 */
#include "app/window/Logo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace caldoria::window {
namespace {

void DesenharPlanilha(QPainter& p, QRectF r) {
  p.setPen(QPen(QColor(0x0b, 0x3d, 0x63), 1));
  p.setBrush(Qt::white);
  p.drawRect(r);
  // The band is one row high, a fifth of the sheet, and is filled before the grid lines so that
  // the column lines cross it.
  p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / 5), QColor(0x2e, 0x9e, 0x5b));
  p.setPen(QPen(QColor(0xb0, 0xbe, 0xc5), 1));
  for (int i = 1; i < 5; ++i)
    p.drawLine(QPointF(r.left(), r.top() + r.height() * i / 5),
               QPointF(r.right(), r.top() + r.height() * i / 5));
  for (int i = 1; i < 3; ++i)
    p.drawLine(QPointF(r.left() + r.width() * i / 3, r.top()),
               QPointF(r.left() + r.width() * i / 3, r.bottom()));
}

void DesenharSeta(QPainter& p, QRectF r) {
  QPainterPath seta;
  // haste is half the shaft's thickness: a 36 x 24 arrow has a shaft 8 high (4 on each side of the
  // middle) and a head 16.2 long.
  const qreal meio = r.center().y(), haste = r.height() / 6, ponta = r.width() * 0.45;
  seta.moveTo(r.left(), meio - haste);
  seta.lineTo(r.right() - ponta, meio - haste);
  seta.lineTo(r.right() - ponta, r.top());
  seta.lineTo(r.right(), meio);
  seta.lineTo(r.right() - ponta, r.bottom());
  seta.lineTo(r.right() - ponta, meio + haste);
  seta.lineTo(r.left(), meio + haste);
  seta.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf2, 0xb1, 0x34));
  p.drawPath(seta);
}

void DesenharBanco(QPainter& p, QRectF r) {
  const qreal tampa = r.height() / 4;
  p.setPen(QPen(QColor(0x0b, 0x3d, 0x63), 1));
  p.setBrush(QColor(0xe8, 0xf1, 0xf5));
  p.drawRect(QRectF(r.left(), r.top() + tampa / 2, r.width(), r.height() - tampa));
  p.drawEllipse(QRectF(r.left(), r.bottom() - tampa, r.width(), tampa));
  // The fill without an outline hides the body's lower edge and the upper half of the bottom
  // ellipse, leaving only its front curve. It covers part of the sides too, so they are drawn
  // again, and the lid goes last, over the body's top edge.
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(r.left() + 1, r.top() + tampa / 2, r.width() - 1, r.height() - tampa));
  p.setPen(QPen(QColor(0x0b, 0x3d, 0x63), 1));
  p.drawLine(QPointF(r.left(), r.top() + tampa / 2), QPointF(r.left(), r.bottom() - tampa / 2));
  p.drawLine(QPointF(r.right(), r.top() + tampa / 2), QPointF(r.right(), r.bottom() - tampa / 2));
  p.setBrush(QColor(0xc9, 0xdd, 0xe6));
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), tampa));
}

// The logo's and the icon's background, dark blue to teal from corner to corner.
QLinearGradient Fundo(const QRectF& area) {
  QLinearGradient fundo(area.topLeft(), area.bottomRight());
  fundo.setColorAt(0, QColor(0x0b, 0x3d, 0x63));
  fundo.setColorAt(1, QColor(0x1c, 0x7c, 0x8c));
  return fundo;
}

}  // namespace

QPixmap DesenharLogo(QSize tamanho) {
  QPixmap logo(tamanho);
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area(0.5, 0.5, tamanho.width() - 1, tamanho.height() - 1);
  // Painted before the scaling, so the corners keep a radius of 8 pixels at any size.
  p.setPen(Qt::NoPen);
  p.setBrush(Fundo(area));
  p.drawRoundedRect(area, 8, 8);

  // Drawn on a 179 x 68 grid, the logo's own size, and scaled to the size asked for.
  p.scale(tamanho.width() / 179.0, tamanho.height() / 68.0);
  DesenharPlanilha(p, QRectF(22, 7, 34, 36));
  DesenharSeta(p, QRectF(66, 13, 36, 24));
  DesenharBanco(p, QRectF(112, 6, 42, 38));
  QFont fonte(QStringLiteral("Sans Serif"));
  fonte.setPixelSize(13);
  fonte.setBold(true);
  fonte.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  p.setFont(fonte);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 46, 179, 18), Qt::AlignCenter, QStringLiteral("CALDORIA"));
  return logo;
}

void DesenharIcone(QPainter& p, qreal lado) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 64 x 64 grid: the worksheet above on the left, the database below on the right, the
  // arrow from one to the other over both.
  p.scale(lado / 64, lado / 64);
  const QRectF area(1, 1, 62, 62);
  p.setPen(Qt::NoPen);
  p.setBrush(Fundo(area));
  p.drawRoundedRect(area, 12, 12);
  DesenharPlanilha(p, QRectF(7, 7, 30, 32));
  DesenharBanco(p, QRectF(31, 27, 26, 31));
  // Moving the origin before turning makes the arrow, centred on 0,0, turn about 32,33 and point
  // down to the right.
  p.translate(32, 33);
  p.rotate(45);
  DesenharSeta(p, QRectF(-12, -8, 24, 16));
  p.restore();
}

QIcon IconeDoPrograma() {
  QIcon icone;
  for (const int tamanho : kTamanhosDoIcone) {
    QPixmap imagem(tamanho, tamanho);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    DesenharIcone(p, tamanho);
    // Painting ends before the icon takes the pixmap.
    p.end();
    icone.addPixmap(imagem);
  }
  return icone;
}

}  // namespace caldoria::window
