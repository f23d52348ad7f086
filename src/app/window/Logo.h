#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSize>

namespace caldoria::window {

// The tool's logo, drawn rather than stored: a worksheet, an arrow and a database, over the name.
QPixmap DesenharLogo(QSize tamanho);

// The tool's icon, the logo's drawing in a square of `lado` pixels without the name: a worksheet, an
// arrow and a database. The desktop's icon files are drawn by this code at build time.
void DesenharIcone(QPainter& p, qreal lado);

// The sizes in pixels that desktops ask an icon in.
inline constexpr int kTamanhosDoIcone[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon in every size, for the window (needs a QGuiApplication).
QIcon IconeDoPrograma();

}  // namespace caldoria::window
