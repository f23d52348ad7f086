/*
 * Builds throwaway databases and prepares database files for tests. The constructor makes a
 * folder, creates the file from the schema script and only then connects; the destructor undoes
 * this in reverse. The free functions work on a file by path, outside that connection.
 */
#include "support/BancoDeTeste.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/CriarBanco.h"

namespace caldoria::test {

std::string NovaPasta(const std::string& prefixo, const std::string& raiz) {
  const std::filesystem::path onde =
      raiz.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(raiz);
  // mkdtemp replaces the six X in place, so the same string then holds the real folder name.
  std::string modelo = (onde / (prefixo + "-XXXXXX")).string();
  if (mkdtemp(modelo.data()) == nullptr)
    throw std::filesystem::filesystem_error("mkdtemp", modelo,
                                            std::error_code(errno, std::generic_category()));
  return modelo;
}

std::string LerTexto(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

void MudarEstruturaEmDisco(const std::string& caminho, int maior, int menor) {
  std::fstream arquivo(caminho, std::ios::binary | std::ios::in | std::ios::out);
  const auto gravar = [&](std::streamoff onde, unsigned valor) {
    // Low byte first: major 12 becomes 0x800C and is written as 0C 80.
    const char bytes[2] = {static_cast<char>(valor & 0xFF), static_cast<char>(valor >> 8)};
    arquivo.seekp(onde);
    arquivo.write(bytes, 2);
  };
  gravar(18, 0x8000u | static_cast<unsigned>(maior));
  gravar(64, static_cast<unsigned>(menor));
  if (!arquivo.flush()) throw std::runtime_error("não foi possível mudar o cabeçalho de " + caminho);
}

void PorSomenteLeitura(const std::string& caminho) {
  const std::string comando = "gfix -mode read_only -user SYSDBA '" + caminho + "' 2>&1";
  if (std::system(comando.c_str()) != 0)
    throw std::runtime_error("gfix não pôs " + caminho + " em somente leitura");
}

BancoDeTeste::BancoDeTeste(const std::string& esquema)
    : pasta_(NovaPasta("caldoria-banco")), caminho_(pasta_ + "/ventora.fdb") {
  test::CriarBanco(caminho_, "SYSDBA", "", LerTexto(esquema));
  conexao_ = std::make_unique<firebird::Banco>();
  conexao_->DefinirNome(caminho_);
  conexao_->Conectar();
}

BancoDeTeste::~BancoDeTeste() {
  // The connection must let go of the file before its folder is removed.
  conexao_.reset();
  // Removal errors go here because a destructor must not throw.
  std::error_code ignorado;
  std::filesystem::remove_all(pasta_, ignorado);
}

}  // namespace caldoria::test
