#pragma once

#include <QPixmap>
#include <QSize>

namespace caldoria::janela {

// The tool's logo, drawn rather than stored: a worksheet, an arrow and a database, over the name.
QPixmap DesenharLogo(QSize tamanho);

}  // namespace caldoria::janela
