#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace caldoria {

// The copies of replaced products are kept in the user's data folder:
// $XDG_DATA_HOME/conversor-caldoria/copias, or ~/.local/share/conversor-caldoria/copias.
std::filesystem::path PastaDeCopias();

// How many copies are kept: the newest ones.
constexpr size_t kCopiasGuardadas = 20;

// What a copy's head says of it.
struct DescricaoCopia {
  std::filesystem::path arquivo;
  std::string data;   // "yyyy-mm-dd hh:mm:ss", local time
  std::string banco;  // the database's name as the tool opened it (Windows-1252)
  int64_t produtos = -1;
};

// The copies in `pasta`, newest first. Files that are no copies are passed over.
std::vector<DescricaoCopia> ListarCopias(const std::filesystem::path& pasta);

// Reads a copy's head; false when the file is no copy.
bool LerCabecalho(const std::filesystem::path& arquivo, DescricaoCopia& descricao);

// A copy made in the same second as others of the same database is named "<database>_<time>_<n>.sql.gz",
// n from 2 on; the first has no n, and is 1.
int SequenciaDaCopia(const std::filesystem::path& arquivo);

// Removes all but the newest `quantas` copies; what cannot be removed stays.
void ManterMaisNovas(const std::filesystem::path& pasta, size_t quantas = kCopiasGuardadas);

}  // namespace caldoria
