#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace caldoria::test {

// A folder of the test's own under the system's temporary folder, removed with its files at the end.
class DiretorioTemporario {
 public:
  DiretorioTemporario() {
    std::string modelo = (std::filesystem::temp_directory_path() / "caldoria-teste-XXXXXX").string();
    if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
    pasta_ = modelo;
  }
  ~DiretorioTemporario() {
    std::error_code erro;
    std::filesystem::remove_all(pasta_, erro);
  }
  DiretorioTemporario(const DiretorioTemporario&) = delete;
  DiretorioTemporario& operator=(const DiretorioTemporario&) = delete;

  std::string Caminho(const std::string& nome) const { return (pasta_ / nome).string(); }

  // Writes the bytes as they are to the file `nome` in the folder; gives its path.
  std::string Gravar(const std::string& nome, std::string_view bytes) const {
    const std::string caminho = Caminho(nome);
    std::ofstream(caminho, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return caminho;
  }

 private:
  std::filesystem::path pasta_;
};

}  // namespace caldoria::test
