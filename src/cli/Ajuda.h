#pragma once

namespace caldoria::cli {

// What --help and --version print, laid out as GNU tools lay theirs out (UTF-8). The manual page and
// the shell completion list the same commands and options.
extern const char* const kAjudaPrograma;
extern const char* const kAjudaConverter;
extern const char* const kAjudaPlanilha;
extern const char* const kAjudaRestaurar;
extern const char* const kAjudaCopias;
extern const char* const kVersao;

}  // namespace caldoria::cli
