#include "support/BancoDeTeste.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace caldoria::teste {

std::string NovaPasta(const std::string& prefixo, const std::string& raiz) {
  const std::filesystem::path onde =
      raiz.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(raiz);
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

BancoDeTeste::BancoDeTeste(const std::string& esquema)
    : pasta_(NovaPasta("caldoria-banco")), caminho_(pasta_ + "/ventora.fdb") {
  firebird::CriarBanco(caminho_, "SYSDBA", "", LerTexto(esquema));
  conexao_ = std::make_unique<firebird::Banco>();
  conexao_->DefinirNome(caminho_);
  conexao_->Conectar();
}

BancoDeTeste::~BancoDeTeste() {
  conexao_.reset();
  std::error_code ignorado;
  std::filesystem::remove_all(pasta_, ignorado);
}

}  // namespace caldoria::teste
