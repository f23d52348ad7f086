#pragma once

#include <string>

namespace caldoria {

// Ends at once (SIGKILL, the process is not asked to close) every running process whose executable
// matches `nome`: its file-name part (what follows the last '/', '\' or ':') or, failing that, its
// whole text equals `nome`, ASCII letters compared without regard to case. The executable text is
// argv[0], or the process name when argv[0] is empty. Processes it may not signal, or that vanish
// meanwhile, are passed over; the calling process is never signalled.
// Returns whether the last termination attempted succeeded; false when nothing matched. Never
// throws, never prints.
bool FinalizarProcesso(const std::string& nome) noexcept;

// The executable a run ends when it finishes: EXCEL.EXE, the Excel the shops' old tool drove.
// CALDORIA_PROCESSO_EXCEL, when set, names another one: the tests give each run a name of its own, so
// that they end only what they started.
std::string NomeDoExcel();

}  // namespace caldoria
