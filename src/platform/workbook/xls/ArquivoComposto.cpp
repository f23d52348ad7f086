/*
 * Opens a compound file, the container of xls workbooks, and gives access to the named streams
 * under its root. The constructor checks the header, then loads the allocation table (FAT) and
 * with it the directory. Abrir looks a name up in that directory and follows the stream's chain of
 * sectors: a long stream becomes a list of runs read from the file on demand, a short one is
 * copied into memory from the mini stream. Fluxo::Ler hides that difference from its callers.
 * Structural damage met on the way is thrown as an Erro.
 */
#include "platform/workbook/xls/ArquivoComposto.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria::workbook::xls {
namespace {

constexpr uint32_t kUltimoSetor = 0xFFFFFFF9;  // above it, the chain markers
constexpr uint32_t kLivre = 0xFFFFFFFF;
constexpr uint32_t kNenhuma = 0xFFFFFFFF;  // no directory entry
constexpr size_t kCabecalho = 512;
constexpr size_t kEntradasDifatCabecalho = 109;
constexpr size_t kTamanhoEntrada = 128;
constexpr size_t kMiniSetor = 64;
constexpr uint64_t kLimiteMini = 4096;  // streams shorter than this live in the mini stream
constexpr uint8_t kFluxo = 2, kRaiz = 5;
constexpr std::string_view kIncompleto = "ele termina antes do fim dos dados (o arquivo está incompleto)";

uint64_t U64(const char* p) {
  return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32;
}

}  // namespace

// The caller must keep posicao + n within the stream, as nothing here checks it. Runs are sorted
// by noFluxo and the first starts at 0, so the one before upper_bound's result holds posicao. With
// runs at 0 and 1024, reading 100 bytes from 1000 takes 24 from the first and 76 from the second.
void Fluxo::Ler(uint64_t posicao, char* destino, size_t n) const {
  if (!arquivo_) {
    std::memcpy(destino, bytes_.data() + posicao, n);
    return;
  }
  auto trecho = std::upper_bound(trechos_.begin(), trechos_.end(), posicao,
                                 [](uint64_t p, const Trecho& t) { return p < t.noFluxo; }) -
                1;
  while (n > 0) {
    const uint64_t fim = trecho + 1 == trechos_.end() ? tamanho_ : trecho[1].noFluxo;
    const auto k = static_cast<size_t>(std::min<uint64_t>(n, fim - posicao));
    arquivo_->LerEm(trecho->noArquivo + (posicao - trecho->noFluxo), destino, k);
    destino += k;
    posicao += k;
    n -= k;
    ++trecho;
  }
}

// Expects motivo in Windows-1252 already; ArquivoComposto::Danificado converts its UTF-8 reasons
// before calling.
Erro ErroDanificado(const std::string& nome, std::string_view motivo) {
  return Erro(Formatar("O arquivo '%s' está danificado: %s.", {nome, motivo}));
}

ArquivoComposto::ArquivoComposto(const std::string& caminho, const std::string& nome)
    : descritor_(open(caminho.c_str(), O_RDONLY | O_CLOEXEC)), nome_(nome) {
  const off_t fim = descritor_ < 0 ? -1 : lseek(descritor_, 0, SEEK_END);
  if (fim < 0) {
    if (descritor_ >= 0) close(descritor_);
    throw Erro(Formatar("Não foi possível abrir o arquivo '%s'.", {nome_}));
  }
  tamanhoArquivo_ = static_cast<uint64_t>(fim);
  if (tamanhoArquivo_ < kCabecalho) Danificado("ele termina antes do fim do cabeçalho");
  std::vector<char> cabecalho(kCabecalho);
  LerEm(0, cabecalho.data(), kCabecalho);
  if (std::memcmp(cabecalho.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
    throw Erro(Formatar("O arquivo '%s' não é uma pasta do Excel 97-2003 (xls).", {nome_}));
  deslocamento_ = U16(&cabecalho[0x1E]);
  if (deslocamento_ != 9 && deslocamento_ != 12) Danificado("o tamanho de setor do cabeçalho é inválido");
  tamanhoSetor_ = size_t{1} << deslocamento_;
  // Any version but 4 is read by the rules of version 3.
  versao3_ = U16(&cabecalho[0x1A]) != 4;
  // The header takes the first sector's room; a last sector cut short still counts.
  const uint64_t setores = tamanhoArquivo_ > tamanhoSetor_
                               ? (tamanhoArquivo_ - tamanhoSetor_ + tamanhoSetor_ - 1) / tamanhoSetor_
                               : 0;
  // A file of 1300 bytes with 512-byte sectors gives 1299 / 512 = 2 sectors, the second holding
  // only 276 bytes. The cap keeps sector numbers clear of the chain markers.
  setores_ = static_cast<uint32_t>(std::min<uint64_t>(setores, kUltimoSetor));
  primeiroMiniFat_ = U32(&cabecalho[0x3C]);
  setoresMiniFat_ = U32(&cabecalho[0x40]);
  // The order matters: the directory is itself a chain of sectors, which LerDiretorio follows
  // through fat_.
  LerFat(cabecalho);
  LerDiretorio(U32(&cabecalho[0x30]));
}

ArquivoComposto::~ArquivoComposto() {
  close(descritor_);
}

void ArquivoComposto::Danificado(std::string_view motivoUtf8) const {
  throw ErroDanificado(nome_, Win1252(motivoUtf8));
}

void ArquivoComposto::ConferirNoArquivo(uint64_t posicao, size_t n) const {
  // Subtracting instead of adding posicao + n keeps a huge position from wrapping around and
  // passing the test.
  if (posicao > tamanhoArquivo_ || n > tamanhoArquivo_ - posicao) Danificado(kIncompleto);
}

void ArquivoComposto::LerEm(uint64_t posicao, char* destino, size_t n) const {
  ConferirNoArquivo(posicao, n);
  while (n > 0) {
    // pread may deliver less than asked, hence the loop. Since the range was checked against the
    // size measured at opening, a result of 0 means the file has shrunk since, and is an error.
    const ssize_t lidos = pread(descritor_, destino, n, static_cast<off_t>(posicao));
    if (lidos < 0 && errno == EINTR) continue;
    if (lidos <= 0) throw Erro(Formatar("Não foi possível ler o arquivo '%s'.", {nome_}));
    destino += lidos;
    posicao += static_cast<uint64_t>(lidos);
    n -= static_cast<size_t>(lidos);
  }
}

// A sector cut short by the end of the file reads as if padded with zeros.
void ArquivoComposto::LerSetor(uint32_t setor, std::vector<char>& destino) const {
  destino.assign(tamanhoSetor_, 0);
  // Sector 0 starts right after the header's sector, so with 512-byte sectors sector 3 is at 4 *
  // 512 = 2048. The setor must be below setores_: past the end of the file the subtraction below
  // would wrap around.
  const uint64_t posicao = (uint64_t{setor} + 1) << deslocamento_;
  LerEm(posicao, destino.data(),
        static_cast<size_t>(std::min<uint64_t>(tamanhoSetor_, tamanhoArquivo_ - posicao)));
}

// The sectors of a chain, at most `maximo` of them. A chain may end early at a marker (the caller
// decides whether that is enough); a sector out of range or met twice is damage.
std::vector<uint32_t> ArquivoComposto::Cadeia(const std::vector<uint32_t>& tabela, uint32_t inicio,
                                              size_t maximo) const {
  std::vector<uint32_t> cadeia;
  std::vector<bool> visto(tabela.size());
  // An inicio that is already a marker gives an empty chain. The range check in the body comes
  // before tabela[setor] is read for the next step, and visto bounds the walk by the table's size.
  for (uint32_t setor = inicio; cadeia.size() < maximo && setor <= kUltimoSetor; setor = tabela[setor]) {
    if (setor >= tabela.size()) Danificado("uma cadeia de setores aponta para fora do arquivo");
    if (visto[setor]) Danificado("uma cadeia de setores volta sobre si mesma");
    visto[setor] = true;
    cadeia.push_back(setor);
  }
  return cadeia;
}

// The entries of a table (FAT or mini FAT) kept in the given sectors, `entradas` of them at most.
std::vector<uint32_t> ArquivoComposto::LerTabela(const std::vector<uint32_t>& setores,
                                                 size_t entradas) const {
  // Entries that no sector fills stay free, and as kLivre lies above kUltimoSetor a chain reaching
  // one ends there.
  std::vector<uint32_t> tabela(entradas, kLivre);
  std::vector<char> bloco;
  const size_t porSetor = tamanhoSetor_ / 4;
  for (size_t k = 0; k < setores.size() && k * porSetor < entradas; ++k) {
    if (setores[k] >= setores_) continue;  // lost with the end of the file: its sectors read as free
    LerSetor(setores[k], bloco);
    for (size_t i = 0; i < porSetor && k * porSetor + i < entradas; ++i)
      tabela[k * porSetor + i] = U32(&bloco[4 * i]);
  }
  return tabela;
}

// The FAT's sectors are listed by the header's 109 entries and then by the DIFAT chain. Only the
// entries for sectors the file holds are kept, so the FAT is never larger than the file.
void ArquivoComposto::LerFat(const std::vector<char>& cabecalho) {
  const size_t porSetor = tamanhoSetor_ / 4;
  // The header's count is trusted only up to what the file can need: with 128 entries per 512-byte
  // sector, 1000 sectors take 8 FAT sectors.
  const size_t necessarios = std::min<size_t>(U32(&cabecalho[0x2C]), (setores_ + porSetor - 1) / porSetor);
  std::vector<uint32_t> setoresFat;
  const auto acrescentar = [&](uint32_t setor) {
    if (setoresFat.size() < necessarios && setor <= kUltimoSetor) setoresFat.push_back(setor);
  };
  for (size_t i = 0; i < kEntradasDifatCabecalho; ++i) acrescentar(U32(&cabecalho[0x4C + 4 * i]));
  std::vector<bool> visto(setores_);
  std::vector<char> bloco;
  for (uint32_t setor = U32(&cabecalho[0x44]); setoresFat.size() < necessarios && setor <= kUltimoSetor;
       setor = U32(&bloco[4 * (porSetor - 1)])) {
    if (setor >= setores_) Danificado("a tabela de alocação aponta para fora do arquivo");
    if (visto[setor]) Danificado("a tabela de alocação volta sobre si mesma");
    visto[setor] = true;
    LerSetor(setor, bloco);
    // The last entry of a DIFAT sector is not a FAT sector but the number of the next DIFAT
    // sector, which the loop's step reads from bloco.
    for (size_t i = 0; i + 1 < porSetor; ++i) acrescentar(U32(&bloco[4 * i]));
  }
  fat_ = LerTabela(setoresFat, setores_);
}

void ArquivoComposto::LerDiretorio(uint32_t inicio) {
  std::vector<char> bloco;
  for (const uint32_t setor : Cadeia(fat_, inicio, setores_)) {
    LerSetor(setor, bloco);
    for (size_t p = 0; p + kTamanhoEntrada <= tamanhoSetor_; p += kTamanhoEntrada) {
      const char* e = &bloco[p];
      // Unused entries are kept too, because esquerda, direita and filho refer to entries by their
      // position in the directory.
      Entrada entrada;
      // The length is in bytes and the field holds 32 UTF-16 units, so a larger value is cut to
      // stay inside it.
      const size_t caracteres = std::min<size_t>(U16(e + 0x40) / 2, 32);
      for (size_t i = 0; i < caracteres; ++i) {
        const uint16_t c = U16(e + 2 * i);
        if (c == 0) break;
        entrada.nome.push_back(c < 0x80 ? static_cast<char>(c) : '?');
      }
      entrada.nome = Minusculas(entrada.nome);
      entrada.tipo = static_cast<uint8_t>(e[0x42]);
      entrada.esquerda = U32(e + 0x44);
      entrada.direita = U32(e + 0x48);
      entrada.filho = U32(e + 0x4C);
      entrada.inicio = U32(e + 0x74);
      // Version 3 files leave the high half of the size undefined.
      entrada.tamanho = versao3_ ? U32(e + 0x78) : U64(e + 0x78);
      entradas_.push_back(std::move(entrada));
    }
  }
  // Encontrar and PrepararMini take entradas_[0] as the root without checking again.
  if (entradas_.empty() || entradas_[0].tipo != kRaiz)
    Danificado("o diretório do arquivo composto é inválido");
}

// Walks the root storage's children, a tree of siblings, guarded against cycles.
int ArquivoComposto::Encontrar(std::string_view fluxo) const {
  const std::string procurado = Minusculas(fluxo);
  std::vector<bool> visto(entradas_.size());
  std::vector<uint32_t> pendentes{entradas_[0].filho};
  while (!pendentes.empty()) {
    const uint32_t i = pendentes.back();
    pendentes.pop_back();
    if (i == kNenhuma || i >= entradas_.size() || visto[i]) continue;
    visto[i] = true;
    const Entrada& entrada = entradas_[i];
    if (entrada.tipo == kFluxo && entrada.nome == procurado) return static_cast<int>(i);
    // Siblings are followed past storages as well, but filho is not, so streams inside a storage
    // are not found. Both sides are searched, so the result doesn't depend on the tree being
    // sorted.
    pendentes.push_back(entrada.esquerda);
    pendentes.push_back(entrada.direita);
  }
  return -1;
}

// Runs on the first opening of a short stream. The root entry's start and size describe the mini
// stream, which lies in ordinary sectors chained by the FAT; the mini FAT then chains its 64-byte
// pieces.
void ArquivoComposto::PrepararMini() {
  if (miniPronto_) return;
  miniPronto_ = true;
  const Entrada& raiz = entradas_[0];
  const uint64_t tamanho = std::min<uint64_t>(raiz.tamanho, uint64_t{setores_} * tamanhoSetor_);
  setoresMini_ =
      Cadeia(fat_, raiz.inicio, static_cast<size_t>((tamanho + tamanhoSetor_ - 1) / tamanhoSetor_));
  // If the chain ended early, only the part really reached counts, which also limits the mini FAT
  // to pieces that exist.
  tamanhoMini_ = std::min<uint64_t>(tamanho, uint64_t{setoresMini_.size()} * tamanhoSetor_);
  const size_t miniSetores = static_cast<size_t>(tamanhoMini_ / kMiniSetor);
  miniFat_ =
      LerTabela(Cadeia(fat_, primeiroMiniFat_, std::min<size_t>(setoresMiniFat_, setores_)), miniSetores);
}

Fluxo ArquivoComposto::Abrir(std::string_view nome) {
  const int i = Encontrar(nome);
  if (i < 0) Danificado("falta-lhe um fluxo de dados");
  const Entrada& entrada = entradas_[static_cast<size_t>(i)];
  // Checked before anything is sized by it, so a false length can't cause a huge allocation.
  if (entrada.tamanho > tamanhoArquivo_) Danificado(kIncompleto);
  const auto tamanho = static_cast<size_t>(entrada.tamanho);
  Fluxo fluxo;
  fluxo.tamanho_ = tamanho;
  const auto incompleto = [&] { Danificado("a cadeia de setores de um fluxo termina antes do fim dele"); };
  if (entrada.tamanho >= kLimiteMini) {
    const size_t quantos = (tamanho + tamanhoSetor_ - 1) / tamanhoSetor_;
    const std::vector<uint32_t> cadeia = Cadeia(fat_, entrada.inicio, quantos);
    if (cadeia.size() < quantos) incompleto();
    // Runs of consecutive sectors are read at once; each must lie in the file, as a reading checks.
    for (size_t k = 0, feito = 0; k < cadeia.size();) {
      // With 512-byte sectors, a 4096-byte stream in sectors 10 to 15, 30 and 31 becomes two runs:
      // stream offset 0 at file position 5632, and offset 3072 at 15872. The last run is cut to
      // the stream's size, not to whole sectors.
      size_t fim = k + 1;
      while (fim < cadeia.size() && cadeia[fim] == cadeia[fim - 1] + 1) ++fim;
      const size_t n = std::min(tamanho - feito, (fim - k) * tamanhoSetor_);
      const uint64_t posicao = (uint64_t{cadeia[k]} + 1) << deslocamento_;
      ConferirNoArquivo(posicao, n);
      fluxo.trechos_.push_back({feito, posicao});
      feito += n;
      k = fim;
    }
    // The stream reads through this object, which must therefore outlive it; a short stream owns
    // its bytes.
    fluxo.arquivo_ = this;
  } else {
    PrepararMini();
    const size_t quantos = (tamanho + kMiniSetor - 1) / kMiniSetor;
    const std::vector<uint32_t> cadeia = Cadeia(miniFat_, entrada.inicio, quantos);
    if (cadeia.size() < quantos) incompleto();
    fluxo.bytes_.resize(tamanho);
    for (size_t k = 0; k < cadeia.size(); ++k) {
      const uint64_t posicao = uint64_t{cadeia[k]} * kMiniSetor;
      const size_t n = std::min(kMiniSetor, tamanho - k * kMiniSetor);
      if (posicao + n > tamanhoMini_) incompleto();
      // Mini sector 10 is at offset 640 of the mini stream: with 512-byte sectors, byte 128 of its
      // second sector. Both sector sizes are multiples of 64, so a piece never straddles two
      // sectors.
      const uint32_t setor = setoresMini_[static_cast<size_t>(posicao / tamanhoSetor_)];
      LerEm(((uint64_t{setor} + 1) << deslocamento_) + posicao % tamanhoSetor_, &fluxo.bytes_[k * kMiniSetor],
            n);
    }
  }
  return fluxo;
}

}  // namespace caldoria::workbook::xls
