#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/SobCi.h"

// The real workbooks the readers are tested on, with what reading them must give, live in the
// folder CALDORIA_CORPUS_DIR of the build (../shared/corpus beside the clone unless configured
// otherwise). A clone without it still builds and runs every other test: the tests that need the
// corpus skip with a notice, or fail under CI, where it must be present.
namespace caldoria::test {

inline std::filesystem::path DiretorioDoCorpus() {
  return CALDORIA_CORPUS_DIR;
}

inline bool CorpusPresente() {
  std::error_code erro;
  return std::filesystem::is_directory(DiretorioDoCorpus(), erro);
}

// Where the corpus was looked for and how to provide it.
inline std::string SemCorpus() {
  return "sem o corpus em " + DiretorioDoCorpus().string() +
         ": ponha as planilhas reais na pasta ../shared/corpus ao lado do clone ou configure com "
         "-DCALDORIA_CORPUS_DIR=<pasta>";
}

// The names of the corpus' files whose extension is one of `extensoes` (".xlsx"), sorted. None when
// the folder is missing or cannot be read: the list feeds test registration, which must not throw.
inline std::vector<std::string> ArquivosDoCorpus(std::initializer_list<std::string_view> extensoes) {
  std::vector<std::string> nomes;
  std::error_code erro;
  std::filesystem::directory_iterator entrada(DiretorioDoCorpus(), erro);
  for (const std::filesystem::directory_iterator fim; !erro && entrada != fim; entrada.increment(erro)) {
    const std::string extensao = entrada->path().extension().string();
    if (std::find(extensoes.begin(), extensoes.end(), extensao) != extensoes.end())
      nomes.push_back(entrada->path().filename().string());
  }
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

// The bytes of expected/NAME, what reading a corpus file must give; nothing when there is no such
// file.
inline std::optional<std::string> LerEsperado(const std::string& nome) {
  std::ifstream arquivo(DiretorioDoCorpus() / "expected" / nome, std::ios::binary);
  if (!arquivo) return std::nullopt;
  std::ostringstream bytes;
  bytes << arquivo.rdbuf();
  return bytes.str();
}

}  // namespace caldoria::test

// Skips a test that reads the corpus when its folder is missing; under CI that is a failure, never
// a silent pass.
#define CALDORIA_EXIGIR_CORPUS()                                                       \
  do {                                                                                 \
    if (!::caldoria::test::CorpusPresente()) {                                         \
      if (::caldoria::test::SobCi()) FAIL() << "CI " << ::caldoria::test::SemCorpus(); \
      GTEST_SKIP() << ::caldoria::test::SemCorpus();                                   \
    }                                                                                  \
  } while (false)
