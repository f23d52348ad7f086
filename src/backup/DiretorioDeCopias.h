#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace caldoria {

// The copies of replaced products are kept in the user's data folder:
// $XDG_DATA_HOME/conversor-caldoria/copias, or ~/.local/share/conversor-caldoria/copias.
std::filesystem::path DiretorioDeCopias();

// How many copies of each database are kept: the newest ones.
constexpr size_t kCopiasGuardadas = 20;
// The bound on the size of all copies together, unless the settings give another: 2 GB.
constexpr uint64_t kTamanhoDasCopias = uint64_t{2} << 30;

struct LimitesDeCopias {
  size_t porBanco = kCopiasGuardadas;
  uint64_t bytes = kTamanhoDasCopias;
};

// The program's settings, the file the window keeps its own in:
// $XDG_CONFIG_HOME/conversor-caldoria/conversor-caldoria.conf, or ~/.config/conversor-caldoria/....
std::filesystem::path ArquivoDeConfiguracoes();

// The bounds the settings give: `tamanho-maximo` under `[copias]`, in bytes or followed by K, M or G
// (1024, 1024² and 1024³ bytes). A value that is no size leaves the default, and `aviso` says so
// (Windows-1252).
LimitesDeCopias LimitesConfigurados(std::string* aviso = nullptr);

// What a copy's head says of it.
struct DescricaoCopia {
  std::filesystem::path arquivo;
  std::string data;   // "yyyy-mm-dd hh:mm:ss", local time
  std::string banco;  // the database's canonical name (Windows-1252)
  int64_t produtos = -1;
};

// The copies in `pasta`, newest first. Files that are no copies are passed over.
std::vector<DescricaoCopia> ListarCopias(const std::filesystem::path& pasta);

// Reads a copy's head; false when the file is no copy.
bool LerCabecalho(const std::filesystem::path& arquivo, DescricaoCopia& descricao);

// A copy's rank, the number its name ends with: "<database>_<time>.<rank>" and the copies' ending.
// Each copy takes the number past every copy in the folder when it is named, so the order of copies
// follows the order they were kept in, whatever the clock said. 0 for a name without one (a copy
// named before ranks, older than every ranked one).
uint64_t OrdemDaCopia(const std::filesystem::path& arquivo);

// Keeps the newest `porBanco` copies of each database, and of those, newest first, as many as fit in
// `bytes` altogether; the newest copy of each database and `feita`, the copy just made, always stay.
// Also removes what killed runs left unnamed in the folder. What cannot be removed stays.
void ManterMaisNovas(const std::filesystem::path& pasta, const LimitesDeCopias& limites = {},
                     const std::filesystem::path& feita = {});

}  // namespace caldoria
