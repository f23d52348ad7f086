#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace caldoria::cli {

// What the window starts with: the database and the workbook, as if chosen in its dialogs.
struct InicioJanela {
  std::optional<std::string> banco, planilha;
};

// The program's words. No command, or only --banco and --planilha (or a workbook's name), asks for the
// window, which `abrirJanela` opens; the commands run without a display. --help and --version print
// and do nothing else. Returns the process's exit code: 0 on success, 1 when the work failed, 2 for a
// usage error.
int ExecutarLinhaDeComando(const std::vector<std::string>& palavras,
                           const std::function<int(const InicioJanela&)>& abrirJanela);

// Each command, given its words as read by what it declares (Opcoes.h).
class Argumentos;
int ComandoConverter(const Argumentos& args);
int ComandoPlanilha(const Argumentos& args);
int ComandoRestaurar(const Argumentos& args);
int ComandoCopias(const Argumentos& args);

// After a command's commit, on standard error: the copy it kept of the products it replaced (none when
// `arquivo` is empty), and what keeping it has to tell.
void ContarCopia(const std::filesystem::path& arquivo, const std::string& aviso);

}  // namespace caldoria::cli
