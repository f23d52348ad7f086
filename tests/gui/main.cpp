#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

// The window's tests run on Qt's offscreen platform: a real window with no display.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication aplicacao(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
