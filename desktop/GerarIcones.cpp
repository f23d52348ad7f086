// Draws the desktop's icon files from the window's own drawing:
//   draw_icons FOLDER
// writes FOLDER/hicolor/NxN/apps/conversor-caldoria.png for every size desktops ask for, and
// FOLDER/hicolor/scalable/apps/conversor-caldoria.svg.
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

#include "app/window/Logo.h"

namespace {

bool Pasta(const QString& caminho) {
  return QDir().mkpath(caminho);
}

bool GravarPng(const QString& pasta, int lado) {
  const QString destino = QStringLiteral("%1/hicolor/%2x%2/apps").arg(pasta).arg(lado);
  QImage imagem(lado, lado, QImage::Format_ARGB32_Premultiplied);
  imagem.fill(Qt::transparent);
  QPainter p(&imagem);
  caldoria::window::DesenharIcone(p, lado);
  p.end();
  return Pasta(destino) && imagem.save(destino + QStringLiteral("/conversor-caldoria.png"), "PNG");
}

bool GravarSvg(const QString& pasta) {
  const QString destino = pasta + QStringLiteral("/hicolor/scalable/apps");
  if (!Pasta(destino)) return false;
  constexpr int kLado = 64;
  QSvgGenerator svg;
  svg.setFileName(destino + QStringLiteral("/conversor-caldoria.svg"));
  svg.setSize(QSize(kLado, kLado));
  svg.setViewBox(QRect(0, 0, kLado, kLado));
  svg.setTitle(QStringLiteral("Conversor Caldoria"));
  svg.setDescription(QStringLiteral("Uma planilha, uma seta e um banco de dados"));
  QPainter p;
  if (!p.begin(&svg)) return false;
  // The SVG states the painter's font on every group, though the icon has no text. Without an
  // application (none is needed here) the default font has no size: a fixed font keeps the attributes
  // valid and the file the same on every machine.
  p.setFont(QFont(QStringLiteral("Sans Serif"), 10));
  caldoria::window::DesenharIcone(p, kLado);
  return p.end();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("uso: draw_icons PASTA\n", stderr);
    return 2;
  }
  const QString pasta = QString::fromLocal8Bit(argv[1]);
  for (const int lado : caldoria::window::kTamanhosDoIcone)
    if (!GravarPng(pasta, lado)) {
      std::fprintf(stderr, "draw_icons: não consegui gravar o ícone de %d pixels em %s\n", lado, argv[1]);
      return 1;
    }
  if (!GravarSvg(pasta)) {
    std::fprintf(stderr, "draw_icons: não consegui gravar o ícone SVG em %s\n", argv[1]);
    return 1;
  }
  return 0;
}
