/*
 * Finds the folder of saved copies, lists the copies in it and prunes the oldest. ListarCopias
 * keeps the regular files whose name fits and whose head LerCabecalho can read, then sorts them by
 * date and sequence number. ManterMaisNovas deletes from that same order, so a file the list
 * passes over is not deleted either.
 */
#include "backup/PastaDeCopias.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "CabecalhoDeCopia.h"
#include "FormatoDeCopia.h"

namespace fs = std::filesystem;

namespace caldoria {

fs::path PastaDeCopias() {
  fs::path dados;
  // A relative XDG_DATA_HOME counts as unset; otherwise the folder would depend on the current
  // directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    dados = xdg;
  } else {
    const char* casa = std::getenv("HOME");
    if (!casa || !*casa) {
      const passwd* usuario = getpwuid(getuid());
      casa = usuario ? usuario->pw_dir : "/tmp";
    }
    dados = fs::path(casa) / ".local" / "share";
  }
  return dados / "conversor-caldoria" / "copias";
}

bool LerCabecalho(const fs::path& arquivo, DescricaoCopia& descricao) {
  EntradaDeCopia entrada;
  return entrada.Abrir(arquivo, descricao);
}

std::vector<DescricaoCopia> ListarCopias(const fs::path& pasta) {
  std::vector<DescricaoCopia> copias;
  std::error_code erro;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entrada : fs::directory_iterator(pasta, erro)) {
    DescricaoCopia descricao;
    if (NomeDeCopia(entrada.path()) && entrada.is_regular_file(erro) &&
        LerCabecalho(entrada.path(), descricao))
      copias.push_back(std::move(descricao));
  }
  // Newest first; within one second, the one made last.
  std::sort(copias.begin(), copias.end(), [](const DescricaoCopia& a, const DescricaoCopia& b) {
    return a.data != b.data ? a.data > b.data : SequenciaDaCopia(a.arquivo) > SequenciaDaCopia(b.arquivo);
  });
  return copias;
}

int SequenciaDaCopia(const fs::path& arquivo) {
  const std::string nome = RaizDaCopia(arquivo);
  const std::string fim = nome.substr(nome.rfind('_') + 1);
  int n = 1;
  const auto [resto, erro] = std::from_chars(fim.data(), fim.data() + fim.size(), n);
  // A partly numeric ending such as "3b" sets n to 3 but stops at the 'b', so the result is still
  // 1.
  return erro == std::errc() && resto == fim.data() + fim.size() ? n : 1;
}

void ManterMaisNovas(const fs::path& pasta, size_t quantas) {
  const auto copias = ListarCopias(pasta);
  std::error_code erro;
  for (size_t i = quantas; i < copias.size(); ++i) fs::remove(copias[i].arquivo, erro);
}

}  // namespace caldoria
