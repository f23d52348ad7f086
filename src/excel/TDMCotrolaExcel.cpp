#include "excel/TDMCotrolaExcel.h"

#include <sys/stat.h>

#include "excel/TextoCelula.h"
#include "platform/text/ConfiguracaoRegional.h"
#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/AbrirPasta.h"

namespace caldoria {

TDMCotrolaExcel::Identidade TDMCotrolaExcel::IdentidadeDe(const std::string& caminho) {
  Identidade identidade;
  struct stat estado {};
  if (stat(caminho.c_str(), &estado) != 0) return identidade;
  identidade.tamanho = estado.st_size;
  identidade.segundos = estado.st_mtim.tv_sec;
  identidade.nanos = estado.st_mtim.tv_nsec;
  identidade.inode = estado.st_ino;
  identidade.dispositivo = estado.st_dev;
  return identidade;
}

void TDMCotrolaExcel::AbrirPlanilha(const std::string& path) {
  // Taken before the reading: a change made while it reads is seen at the next run.
  const Identidade identidade = IdentidadeDe(path);
  Anexar(workbook::AbrirPasta(path), path, identidade);
  pasta_->Abas();  // listed now: a workbook that cannot list its sheets fails at the opening
}

void TDMCotrolaExcel::AbrirPlanilhaNaAba(const std::string& path, int index) {
  const Identidade identidade = IdentidadeDe(path);
  auto nova = workbook::AbrirPasta(path);
  const bool conhecidas = nova->AbasConhecidas();
  Anexar(std::move(nova), path, identidade);
  if (conhecidas) {
    SelecionarAba(index);
  } else {
    aba_ = index;
    abaPorConferir_ = true;
  }
}

void TDMCotrolaExcel::Anexar(std::unique_ptr<workbook::Pasta> pasta, const std::string& path,
                             const Identidade& identidade) {
  pasta_ = std::move(pasta);
  caminho_ = path;
  identidade_ = identidade;
  aba_ = 0;
  abaPorConferir_ = false;
}

void TDMCotrolaExcel::ConferirAbaAnexada() {
  if (abaPorConferir_ && PastaAberta().AbasConhecidas()) SelecionarAba(aba_);  // refused again at every use
}

int TDMCotrolaExcel::AbaAnexada() {
  ConferirAbaAnexada();
  if (aba_ == 0) SelecionarAba(0);
  return aba_;
}

bool TDMCotrolaExcel::Mudou() const {
  return pasta_ && !(IdentidadeDe(caminho_) == identidade_);
}

const std::vector<std::string>& TDMCotrolaExcel::NomesDasAbas() const {
  return PastaAberta().Abas();
}

workbook::Pasta& TDMCotrolaExcel::PastaAberta() const {
  if (!pasta_) throw Erro(Win1252("Nenhuma planilha foi aberta."));
  return *pasta_;
}

const std::vector<std::string>& TDMCotrolaExcel::ObterAbas() {
  abas_ = PastaAberta().Abas();
  aba_ = abas_.empty() ? 0 : 1;
  return abas_;
}

void TDMCotrolaExcel::LiberarAbas() {
  abas_.clear();
}

void TDMCotrolaExcel::SelecionarAba(int index) {
  const auto quantidade = static_cast<int>(PastaAberta().Abas().size());
  if (index < 1 || index > quantidade)
    throw Erro(workbook::MensagemAbaQueNaoExiste(index, static_cast<size_t>(quantidade)));
  aba_ = index;
  abaPorConferir_ = false;
}

const std::string& TDMCotrolaExcel::NomeDaAba() {
  const int aba = AbaAnexada();
  return PastaAberta().Abas()[aba - 1];
}

int32_t TDMCotrolaExcel::UltimaLinha() {
  const int aba = AbaAnexada();
  return PastaAberta().Ultima(aba).linha;
}

int32_t TDMCotrolaExcel::UltimaColuna() {
  const int aba = AbaAnexada();
  return PastaAberta().Ultima(aba).coluna;
}

int32_t TDMCotrolaExcel::Recuo() {
  const int aba = AbaAnexada();
  return PastaAberta().Recuo(aba);
}

void TDMCotrolaExcel::FalhaNaCelula(const std::exception& falha, int32_t linha, int32_t coluna) {
  const int aba = AbaAnexada();
  throw Erro(std::string(falha.what()) + "\n" +
             Formatar("Aba '%s', célula %s%s.",
                      {PastaAberta().Abas()[aba - 1], LetraColuna(coluna), std::to_string(linha)}));
}

void TDMCotrolaExcel::LerAbaAnexada(int32_t ateLinha, workbook::LeitorCelulas& leitor) {
  const int aba = AbaAnexada();
  // The first pass over a sheet goes to its end, every cell through the link's checks, and learns
  // the sheet's last cell on the way.
  workbook::Pasta& pasta = PastaAberta();
  try {
    pasta.Ler(aba, pasta.Lida(aba) ? ateLinha : workbook::kMaxLinhas, leitor);
  } catch (...) {
    ConferirAbaAnexada();  // a sheet that is not there is what went wrong
    throw;
  }
  ConferirAbaAnexada();
}

std::string TDMCotrolaExcel::LerCelula(int32_t coluna, int32_t linha) {
  LetraColuna(coluna);  // a column without a name is refused before anything is read
  const int aba = AbaAnexada();
  // The reader stops once no cell of the row can follow: a file may store the row after later ones.
  struct Leitor : workbook::LeitorCelulas {
    TDMCotrolaExcel* excel;
    int32_t linha, coluna;
    std::string texto;
    bool Celula(int32_t l, int32_t c, const workbook::Celula& celula) override {
      if (l != linha || c != coluna) return true;
      try {
        texto = TextoCelula(celula, Regional().separadorDecimal);
      } catch (const std::exception& falha) {
        excel->FalhaNaCelula(falha, l, c);
      }
      return true;
    }
  } leitor;
  leitor.excel = this;
  leitor.linha = linha;
  leitor.coluna = coluna;
  PastaAberta().Ler(aba, linha, leitor);
  return leitor.texto;
}

std::string TDMCotrolaExcel::LetraColuna(int32_t coluna) {
  if (coluna < 1 || coluna > workbook::kMaxColunas)
    throw Erro(
        Formatar("A coluna %d não existe numa planilha do Excel (de 1 a 16384).", {std::to_string(coluna)}));
  std::string letras;
  for (int32_t n = coluna; n > 0; n = (n - 1) / 26)
    letras.insert(letras.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letras;
}

}  // namespace caldoria
