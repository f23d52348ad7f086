// Opens the input as a workbook through the same entry the tool uses, and reads every worksheet to
// its end, every cell of it. A caldoria::Erro is an answer; any other exception, a sanitizer report,
// a broken promise of the workbook interface or a limit of libFuzzer's is a finding.
//
// The entry tells the format from the bytes, whatever the name, so each target would fuzz every
// reader. Each keeps to the inputs that lead to its own reader, so that what a target finds, and how
// long it has found nothing, is about that reader.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CacheDeTipos.h"
#include "platform/text/Erro.h"
#include "platform/workbook/AbrirPasta.h"
#include "platform/workbook/ods/PastaOds.h"

namespace {

using namespace caldoria::workbook;

void Exigir(bool condicao, const char* promessa) {
  if (condicao) return;
  std::fprintf(stderr, "promessa quebrada: %s\n", promessa);
  std::abort();
}

// Touches every byte handed over, so that a text pointing outside its buffer trips the sanitizer,
// and checks what the interface promises about each cell.
class Conferente : public LeitorCelulas {
 public:
  Conferente(UltimaCelula ultima, int32_t recuo) : ultima_(ultima), recuo_(recuo) {}

  bool Celula(int32_t linha, int32_t coluna, const caldoria::workbook::Celula& celula) override {
    Exigir(linha >= 1 && linha <= kMaxLinhas && coluna >= 1 && coluna <= kMaxColunas,
           "uma célula fica dentro dos limites do Excel");
    // An empty field of a csv file is passed on as an empty cell, but is no used cell.
    if (celula.tipo != Celula::Tipo::Vazia)
      Exigir(linha <= ultima_.linha && coluna <= ultima_.coluna,
             "uma célula com valor cabe na última célula");
    Exigir(linha >= maiorLinha_ - recuo_, "uma célula não volta mais do que o recuo");
    maiorLinha_ = std::max(maiorLinha_, linha);
    if (celula.tipo == Celula::Tipo::Texto) {
      Exigir(celula.texto.size() <= kMaxTextoCelula, "um texto cabe numa célula");
      for (const char c : celula.texto) soma_ += static_cast<unsigned char>(c);
    }
    return true;
  }
  unsigned soma_ = 0;

 private:
  UltimaCelula ultima_;
  int32_t recuo_;
  int32_t maiorLinha_ = 0;
};

// The entry reads the name on every input, so it is as long in every process: a process id of
// another length would have the same input reach other features in another run.
std::string ArquivoDeTrabalho() {
  const char* pasta = std::getenv("TMPDIR");
  char processo[16];
  std::snprintf(processo, sizeof processo, "%010ld", static_cast<long>(getpid()));
  return std::string(pasta && *pasta ? pasta : "/tmp") + "/caldoria-fuzz-" + processo +
         CALDORIA_FUZZ_EXTENSAO;
}

// Whether the entry hands the input to this target's reader: a zip package goes to the ods reader
// when its parts say OpenDocument and to the xlsx one otherwise, a compound file to xls, markup to
// ods (a flat document, or a web page or XML that the entry refuses), and the rest, by its name, to
// csv (or to the entry's refusal of the old Excel formats). This libFuzzer keeps an input for what
// it reached, whatever the target returns, so the check reads no more than it must: a rejected
// input that is no package reaches only the entry's look at its first bytes, adds nothing after
// the first few and is not kept.
bool DesteAlvo(std::string_view inicio, const std::string& caminho) {
  const Assinatura assinatura = AssinaturaDe(inicio);
  const std::string_view extensao = CALDORIA_FUZZ_EXTENSAO;
  if (extensao == ".xls") return assinatura == Assinatura::Composto;
  if (extensao == ".csv") return assinatura != Assinatura::Zip && assinatura != Assinatura::Composto;
  const bool ods = extensao == ".ods";
  if (assinatura == Assinatura::Zip) return PacoteOpenDocument(caminho) == ods;
  return ods && assinatura == Assinatura::Marcacao;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  EsvaziarCacheDeTipos();
  static const std::string caminho = ArquivoDeTrabalho();
  FILE* arquivo = std::fopen(caminho.c_str(), "wb");
  if (!arquivo || std::fwrite(dados, 1, tamanho, arquivo) != tamanho || std::fclose(arquivo) != 0)
    std::abort();
  // -1 asks a later libFuzzer not to keep the input.
  if (!DesteAlvo(std::string_view(reinterpret_cast<const char*>(dados), tamanho), caminho)) return -1;
  try {
    const auto pasta = AbrirPasta(caminho);
    const auto& abas = pasta->Abas();
    for (int aba = 1; aba <= static_cast<int>(abas.size()); ++aba) {
      const UltimaCelula ultima = pasta->Ultima(aba);
      Exigir(ultima.linha >= 1 && ultima.linha <= kMaxLinhas && ultima.coluna >= 1 &&
                 ultima.coluna <= kMaxColunas,
             "a última célula fica dentro dos limites do Excel");
      const int32_t recuo = pasta->Recuo(aba);
      Exigir(recuo >= 0 && recuo < kMaxLinhas, "o recuo fica dentro da planilha");
      Conferente conferente(ultima, recuo);
      pasta->Ler(aba, ultima.linha, conferente);
    }
  } catch (const caldoria::Erro&) {
  }
  return 0;
}
