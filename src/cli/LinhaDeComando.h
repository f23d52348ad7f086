#pragma once

#include <string>
#include <vector>

namespace caldoria::cli {

// The commands that run without a display. Returns the process's exit code: 0 on success,
// 1 when the work failed, 2 for a usage error.
int ExecutarLinhaDeComando(const std::vector<std::string>& palavras);

int ComandoConverter(const std::vector<std::string>& palavras);
int ComandoPlanilha(const std::vector<std::string>& palavras);

extern const char* const kUso;

}  // namespace caldoria::cli
