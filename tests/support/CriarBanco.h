#pragma once

#include <string>
#include <string_view>

namespace caldoria::test {

// Creates a database file (dialect 1, character set NONE, pages of 8 KiB) and runs a script of DDL
// statements in it, separated by the ';' outside texts and comments, committing at the end. For the
// tests and the benchmarks; it fails as the program's own connection does, with the same messages.
void CriarBanco(const std::string& nome, const std::string& usuario, const std::string& senha,
                std::string_view script);

}  // namespace caldoria::test
