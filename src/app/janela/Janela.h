#pragma once

#include <optional>
#include <string>

namespace caldoria::janela {

// Runs the window until it closes, with the database and the workbook already chosen when given.
// Returns the process's exit code.
int ExecutarJanela(int argc, char** argv, const std::optional<std::string>& banco,
                   const std::optional<std::string>& planilha);

}  // namespace caldoria::janela
