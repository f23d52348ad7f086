#include "backup/PastaDeCopias.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>

#include "CabecalhoDeCopia.h"

namespace fs = std::filesystem;

namespace caldoria {

fs::path PastaDeCopias() {
  fs::path dados;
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
  std::ifstream entrada(arquivo, std::ios::binary);
  std::string linha;
  const auto depois = [&](std::string_view prefixo, std::string& valor) {
    if (!std::getline(entrada, linha) || !linha.starts_with(prefixo)) return false;
    valor = linha.substr(prefixo.size());
    return true;
  };
  std::string titulo, produtos;
  if (!std::getline(entrada, titulo) || titulo != kTituloDaCopia) return false;
  if (!depois(kPrefixoBanco, descricao.banco) || !depois(kPrefixoData, descricao.data) ||
      !depois(kPrefixoProdutos, produtos))
    return false;
  const size_t fim = produtos.find_last_not_of(' ') + 1;
  const auto [resto, erro] = std::from_chars(produtos.data(), produtos.data() + fim, descricao.produtos);
  if (erro != std::errc() || resto != produtos.data() + fim || descricao.produtos < 0) return false;
  descricao.arquivo = arquivo;
  return true;
}

std::vector<DescricaoCopia> ListarCopias(const fs::path& pasta) {
  std::vector<DescricaoCopia> copias;
  std::error_code erro;
  for (const auto& entrada : fs::directory_iterator(pasta, erro)) {
    DescricaoCopia descricao;
    if (entrada.path().extension() == ".sql" && entrada.is_regular_file(erro) &&
        LerCabecalho(entrada.path(), descricao))
      copias.push_back(std::move(descricao));
  }
  // Newest first; within one second, the file written last.
  std::vector<std::pair<fs::file_time_type, size_t>> ordem;
  for (size_t i = 0; i < copias.size(); ++i)
    ordem.emplace_back(fs::last_write_time(copias[i].arquivo, erro), i);
  std::sort(ordem.begin(), ordem.end(), [&](const auto& a, const auto& b) {
    const DescricaoCopia &x = copias[a.second], &y = copias[b.second];
    return x.data != y.data ? x.data > y.data : a.first > b.first;
  });
  std::vector<DescricaoCopia> ordenadas;
  for (const auto& [tempo, i] : ordem) ordenadas.push_back(std::move(copias[i]));
  return ordenadas;
  return copias;
}

void ManterMaisNovas(const fs::path& pasta, size_t quantas) {
  const auto copias = ListarCopias(pasta);
  std::error_code erro;
  for (size_t i = quantas; i < copias.size(); ++i) fs::remove(copias[i].arquivo, erro);
}

}  // namespace caldoria
