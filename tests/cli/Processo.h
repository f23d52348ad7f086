#pragma once

#include <string>
#include <vector>

namespace caldoria::test {

// What a run of the program gave.
struct Saida {
  int codigo = -1;
  std::string out, err;
};

// Runs conversor-caldoria with these words, standard input closed, and gathers what it printed. With
// `saidaFechada` its standard output is a pipe nobody reads from any more; with `pasta`, it runs in that
// folder.
Saida Executar(const std::vector<std::string>& palavras, const std::vector<std::string>& ambiente = {},
               bool saidaFechada = false, const std::string& pasta = {});

// A whole file's bytes; writes bytes to a file.
std::string LerArquivo(const std::string& caminho);
void GravarArquivo(const std::string& caminho, const std::string& bytes);

}  // namespace caldoria::test
