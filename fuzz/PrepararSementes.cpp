// prepare_seeds PACOTES XML ARQUIVO...: for each zip package given (xlsx, ods), writes into
// PACOTES a copy, of the same extension, whose entries are stored without compression (a mutation of deflated
// bytes seldom inflates to anything, of stored bytes it changes the XML itself), and into XML each of its XML
// parts.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool CopiarSemCompressao(zip_t* origem, const fs::path& destino) {
  int erro = 0;
  zip_t* copia = zip_open(destino.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  if (!copia) return false;
  const zip_int64_t n = zip_get_num_entries(origem, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_source_t* fonte = zip_source_zip(copia, origem, static_cast<zip_uint64_t>(i), 0, 0, -1);
    const char* nome = zip_get_name(origem, static_cast<zip_uint64_t>(i), 0);
    const zip_int64_t indice = fonte && nome ? zip_file_add(copia, nome, fonte, ZIP_FL_ENC_GUESS) : -1;
    if (indice < 0) {
      if (fonte) zip_source_free(fonte);
      zip_discard(copia);
      return false;
    }
    zip_set_file_compression(copia, static_cast<zip_uint64_t>(indice), ZIP_CM_STORE, 0);
  }
  return zip_close(copia) == 0;
}

void ExtrairXml(zip_t* origem, const fs::path& pasta, const std::string& prefixo) {
  const zip_int64_t n = zip_get_num_entries(origem, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const std::string nome = zip_get_name(origem, static_cast<zip_uint64_t>(i), 0);
    if (!nome.ends_with(".xml") && !nome.ends_with(".rels")) continue;
    zip_file_t* parte = zip_fopen_index(origem, static_cast<zip_uint64_t>(i), 0);
    if (!parte) continue;
    std::string bytes;
    char bloco[65536];
    for (zip_int64_t lido; (lido = zip_fread(parte, bloco, sizeof bloco)) > 0;)
      bytes.append(bloco, static_cast<size_t>(lido));
    zip_fclose(parte);
    std::ofstream(pasta / (prefixo + "-" + std::to_string(i) + ".xml"), std::ios::binary) << bytes;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "uso: prepare_seeds PACOTES XML ARQUIVO...\n");
    return 2;
  }
  const fs::path pacotes = argv[1], xml = argv[2];
  fs::create_directories(pacotes);
  fs::create_directories(xml);
  for (int a = 3; a < argc; ++a) {
    int erro = 0;
    zip_t* origem = zip_open(argv[a], ZIP_RDONLY, &erro);
    if (!origem) continue;  // not a package: nothing to add
    const fs::path arquivo = argv[a];
    const std::string base = arquivo.filename().string();
    if (!CopiarSemCompressao(origem, pacotes / (base + ".sem-compressao" + arquivo.extension().string())))
      std::fprintf(stderr, "prepare_seeds: %s não foi copiado\n", argv[a]);
    ExtrairXml(origem, xml, base);
    zip_close(origem);
  }
  return 0;
}
