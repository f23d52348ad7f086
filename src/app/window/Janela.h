#pragma once

#include <memory>
#include <optional>
#include <string>

class QSettings;
class QTemporaryFile;

namespace caldoria::window {

// The program's names for Qt under a QApplication: where its settings file is, how the desktop finds
// its menu entry, its icon.
void IdentificarAplicacao();

// The window's settings, in Qt's file of the program's name. Qt writes a changed value by replacing
// the file, through a link and over a device or a FIFO: so only a regular file of the user's own,
// not a link, is opened as it is. Any other regular file is read from a private copy, which takes
// every write; anything else is not read at all (a FIFO would hold the start) and the defaults hold,
// with a line on standard error.
class Configuracoes {
 public:
  Configuracoes();
  ~Configuracoes();
  QSettings& operator*() { return *valores_; }

 private:
  std::unique_ptr<QTemporaryFile> copia_;
  std::unique_ptr<QSettings> valores_;
};

// Runs the window until it closes, with the database and the workbook already chosen when given.
// Returns the process's exit code.
int ExecutarJanela(int argc, char** argv, const std::optional<std::string>& banco,
                   const std::optional<std::string>& planilha);

}  // namespace caldoria::window
