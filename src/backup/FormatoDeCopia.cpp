/*
 * Builds the text of a copy and reads it back. For writing, the head goes into a gzip member
 * stored uncompressed, and other text through a streaming gzip compressor. For reading, opening
 * parses the head and statements are then pulled one at a time, both from a buffer refilled from
 * the file, inflated member by member or taken as it is. Consumed text enters a running CRC-32,
 * the sum's own line excepted, so the sum can be judged only after the last statement. Rewinding
 * allows a second pass over the same copy.
 */
#include "FormatoDeCopia.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>

#include "CabecalhoDeCopia.h"
#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace fs = std::filesystem;

namespace caldoria {

namespace {

// The room the count takes in the head, so that the head keeps its size when written again.
constexpr size_t kLarguraContagem = 10;
// Level 3: on a copy's text (the same column list on every line) as fast as the fastest level, about
// 450 MB a second, and a fifth smaller; level 6 saves a quarter more at 2.5 times the time, which a
// restore's own copy, made before it starts, would wait for.
constexpr int kNivel = 3;
// The size of a file read and of the room given to zlib per call; it has to fit zlib's uInt
// counters.
constexpr size_t kPedaco = size_t{256} << 10;

// Lowest byte first, as gzip wants: 200 in two bytes gives C8 00.
void AcrescentarLE(std::string& destino, uint32_t valor, int bytes) {
  for (int i = 0; i < bytes; ++i) destino += static_cast<char>((valor >> (8 * i)) & 0xFF);
}

// Padded to eight digits (0x1a2b gives "00001a2b"), the only length LerCabecalho takes.
std::string Hex(uint32_t valor) {
  char texto[9];
  std::snprintf(texto, sizeof texto, "%08x", valor);
  return texto;
}

// Can be continued: the sum of a, passed in with b, gives the sum of a followed by b.
uint32_t Crc(uint32_t soma, std::string_view bytes) {
  return static_cast<uint32_t>(crc32_z(soma, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

void ApararNoLugar(std::string& texto) {
  const std::string_view aparado = ApararVista(texto);
  if (aparado.size() != texto.size()) texto = std::string(aparado);
}

}  // namespace

// Does not return; callers count on the throw to leave their loops. The arguments come already in
// Windows-1252.
void CopiaAlterada(std::string_view modeloUtf8, std::initializer_list<std::string_view> argumentos) {
  throw Erro(Win1252("A cópia está incompleta ou foi alterada: ") + Formatar(modeloUtf8, argumentos) + ".");
}

std::string TextoDoCabecalho(const std::string& banco, const std::string& data, int64_t produtos,
                             uint32_t soma) {
  std::string contagem = std::to_string(produtos);
  // 42 becomes "42" and eight spaces; a count of more than ten digits widens the head instead of
  // being cut.
  contagem.resize(std::max(contagem.size(), kLarguraContagem), ' ');
  return std::string(kTituloDaCopia) + "\n" + kPrefixoBanco + banco + "\n" + kPrefixoData + data + "\n" +
         kPrefixoProdutos + contagem + "\n" + kPrefixoSoma + Hex(soma) + "\n";
}

uint32_t SomaDoCabecalho(std::string_view cabecalho) {
  // Searched from the end, so that a database name containing the prefix does not cut the head
  // short.
  return Crc(0, cabecalho.substr(0, cabecalho.rfind(kPrefixoSoma)));
}

// Stored, the member takes the text's length plus 23 bytes whatever the text says, so a head of
// the same length can be written over it. The block's length field has two bytes: the text may
// have at most 65535.
std::string MembroArmazenado(std::string_view texto) {
  // The gzip header (no name, no time, Unix), then one final deflate block stored as it is.
  std::string membro("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  const auto tamanho = static_cast<uint32_t>(texto.size());
  membro += '\x01';
  AcrescentarLE(membro, tamanho, 2);
  // Deflate repeats a stored block's length with its bits inverted: C8 00 is followed by 37 FF.
  AcrescentarLE(membro, ~tamanho & 0xFFFF, 2);
  membro += texto;
  AcrescentarLE(membro, Crc(0, texto), 4);
  AcrescentarLE(membro, tamanho, 4);
  return membro;
}

Compressor::Compressor() {
  if (deflateInit2(&fluxo_, kNivel, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
}

Compressor::~Compressor() {
  deflateEnd(&fluxo_);
}

// Appends to `saida`, possibly nothing, since zlib may hold text back until `fim`. After a call
// with `fim` the stream is finished and takes no more text.
void Compressor::Comprimir(std::string_view texto, std::string& saida, bool fim) {
  fluxo_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
  fluxo_.avail_in = static_cast<uInt>(texto.size());
  do {
    const size_t antes = saida.size();
    saida.resize(antes + kPedaco);
    fluxo_.next_out = reinterpret_cast<Bytef*>(saida.data() + antes);
    fluxo_.avail_out = static_cast<uInt>(kPedaco);
    deflate(&fluxo_, fim ? Z_FINISH : Z_NO_FLUSH);
    // Cuts the unused room. A chunk filled to the brim may mean more is waiting, hence another
    // round: 300 KB of output takes one full chunk and one of 44 KB, which ends the loop.
    saida.resize(antes + kPedaco - fluxo_.avail_out);
  } while (fluxo_.avail_out == 0);
}

EntradaDeCopia::~EntradaDeCopia() {
  // inflateEnd is only for a stream that was started; Abrir may have given up before that.
  if (fluxoIniciado_) inflateEnd(&fluxo_);
  if (fd_ >= 0) ::close(fd_);
}

// Meant for one call per object, which owns the descriptor from here on. On false, `descricao` may
// be partly filled.
bool EntradaDeCopia::Abrir(const fs::path& arquivo, DescricaoCopia& descricao) {
  // Read twice, and never from a device, a pipe or a folder.
  fd_ = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat estado {};
  if (fd_ < 0 || ::fstat(fd_, &estado) != 0 || !S_ISREG(estado.st_mode)) return false;
  if (inflateInit2(&fluxo_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  fluxoIniciado_ = true;
  entrada_.resize(kPedaco);
  try {
    if (!LerCabecalho(descricao)) return false;
  } catch (const Erro&) {
    // Damaged compression within the head counts as no copy here; after the head it is raised as
    // an error.
    return false;
  }
  descricao.arquivo = arquivo;
  return true;
}

bool EntradaDeCopia::LerCabecalho(DescricaoCopia& descricao) {
  unsigned char magica[2] = {};
  // pread leaves the file's position at the start, where Encher begins.
  comprimida_ = ::pread(fd_, magica, 2, 0) == 2 && magica[0] == 0x1F && magica[1] == 0x8B;
  std::string titulo, produtos, soma;
  const auto depois = [&](std::string_view prefixo, std::string& valor) {
    if (!Linha(valor) || !valor.starts_with(prefixo)) return false;
    valor.erase(0, prefixo.size());
    return true;
  };
  if (!Linha(titulo) || titulo != kTituloDaCopia) return false;
  if (!depois(kPrefixoBanco, descricao.banco) || !depois(kPrefixoData, descricao.data) ||
      !depois(kPrefixoProdutos, produtos))
    return false;
  // The padding is dropped: "42" and eight spaces gives 2. A blank count gives 0 (npos + 1), and
  // from_chars then refuses the empty range.
  const size_t fim = produtos.find_last_not_of(' ') + 1;
  const auto [resto, erro] = std::from_chars(produtos.data(), produtos.data() + fim, descricao.produtos);
  if (erro != std::errc() || resto != produtos.data() + fim || descricao.produtos < 0) return false;

  // The checksum's own line is the one the sum leaves out. Only the plain copies of earlier versions
  // have none.
  const std::string_view prefixo = kPrefixoSoma;
  temSoma_ = Garantir(prefixo.size()) && std::string_view(texto_).substr(posicao_).starts_with(prefixo);
  if (!temSoma_) return !comprimida_;
  // Sums the lines before the checksum's, then passes over that line with summing off; the second
  // Somar only moves the mark past it.
  Somar();
  somando_ = false;
  const bool lida = depois(kPrefixoSoma, soma);
  Somar();
  somando_ = true;
  if (!lida || soma.size() != 8) return false;
  const auto [fimSoma, erroSoma] = std::from_chars(soma.data(), soma.data() + soma.size(), somaEsperada_, 16);
  return erroSoma == std::errc() && fimSoma == soma.data() + soma.size();
}

void EntradaDeCopia::Voltar() {
  if (::lseek(fd_, 0, SEEK_SET) != 0)
    CopiaAlterada("não se lê de novo (%s)", {Utf8ParaWin1252(std::strerror(errno))});
  inflateReset(&fluxo_);
  fimDoArquivo_ = dentroDoMembro_ = false;
  inicioEntrada_ = fimEntrada_ = 0;
  texto_.clear();
  posicao_ = somado_ = 0;
  soma_ = 0;
  // The same head as the first reading, the checksum the same.
  const bool tinhaSoma = temSoma_;
  // LerCabecalho overwrites both fields, so the first reading's values are set aside to compare.
  const uint32_t esperada = somaEsperada_;
  DescricaoCopia descricao;
  if (!LerCabecalho(descricao) || temSoma_ != tinhaSoma || somaEsperada_ != esperada)
    CopiaAlterada("o cabeçalho mudou");
}

// Adds what was consumed since the last call. It must run before consumed text is erased or
// `somando_` changes.
void EntradaDeCopia::Somar() {
  if (somando_) soma_ = Crc(soma_, std::string_view(texto_).substr(somado_, posicao_ - somado_));
  somado_ = posicao_;
}

bool EntradaDeCopia::SomaConfere() const {
  return !temSoma_ || soma_ == somaEsperada_;
}

// More of the text at the end of texto_; false at the end of the file.
bool EntradaDeCopia::Encher() {
  if (fimDoArquivo_) return false;
  Somar();
  // Only unread text stays, moved to the front, so pointers into `texto_` do not survive this
  // call.
  texto_.erase(0, posicao_);
  posicao_ = somado_ = 0;
  const size_t antes = texto_.size();
  for (;;) {
    if (inicioEntrada_ == fimEntrada_) {
      const ssize_t lidos = ::read(fd_, entrada_.data(), entrada_.size());
      if (lidos < 0 && errno == EINTR) continue;
      if (lidos < 0) CopiaAlterada("não se lê (%s)", {Utf8ParaWin1252(std::strerror(errno))});
      if (lidos == 0) {
        // A file may end between members, not inside one: this is how a compressed copy cut short
        // shows.
        if (dentroDoMembro_) CopiaAlterada("a compressão termina no meio");
        fimDoArquivo_ = true;
        return false;
      }
      inicioEntrada_ = 0;
      fimEntrada_ = static_cast<size_t>(lidos);
    }
    if (!comprimida_) {
      texto_.append(reinterpret_cast<const char*>(entrada_.data()), fimEntrada_);
      inicioEntrada_ = fimEntrada_;
      return true;
    }
    if (!dentroDoMembro_) {
      // The next gzip member: whatever else follows the last one is refused by inflate.
      inflateReset(&fluxo_);
      dentroDoMembro_ = true;
    }
    texto_.resize(antes + kPedaco);
    fluxo_.next_in = entrada_.data() + inicioEntrada_;
    fluxo_.avail_in = static_cast<uInt>(fimEntrada_ - inicioEntrada_);
    fluxo_.next_out = reinterpret_cast<Bytef*>(texto_.data() + antes);
    fluxo_.avail_out = static_cast<uInt>(kPedaco);
    const int resultado = inflate(&fluxo_, Z_NO_FLUSH);
    texto_.resize(antes + kPedaco - fluxo_.avail_out);
    // Input that inflate left over, such as the start of the next member, is kept for the next
    // round.
    inicioEntrada_ = fimEntrada_ - fluxo_.avail_in;
    // zlib has checked the member's own CRC and length by now. Z_BUF_ERROR below only means that
    // it needs more input.
    if (resultado == Z_STREAM_END)
      dentroDoMembro_ = false;
    else if (resultado != Z_OK && resultado != Z_BUF_ERROR)
      CopiaAlterada("a compressão está danificada (%s)", {fluxo_.msg ? fluxo_.msg : "zlib"});
    // A round may yield no text, as when only a gzip header was read; then the loop goes on.
    if (texto_.size() > antes) return true;
  }
}

// Consumes nothing; false when the file ends before that many unread bytes.
bool EntradaDeCopia::Garantir(size_t bytes) {
  while (texto_.size() - posicao_ < bytes)
    if (!Encher()) return false;
  return true;
}

// The line comes without its newline; one the file ends before closing is refused. The length
// bound keeps a file without newlines from being read whole.
bool EntradaDeCopia::Linha(std::string& linha) {
  linha.clear();
  for (;;) {
    if (posicao_ == texto_.size() && !Encher()) return false;
    const char c = texto_[posicao_++];
    if (c == '\n') return true;
    if (c == '\0' || c == '\r' || linha.size() >= kMaiorLinhaDoCabecalho) return false;
    linha += c;
  }
}

// Splits at semicolons outside quotes. A doubled quote flips `texto` twice, so 'D''Ajuda; 1L'
// stays whole. The state outlasts refills, since a literal may span several.
bool EntradaDeCopia::Proximo(std::string& comando) {
  comando.clear();
  bool texto = false;
  for (;;) {
    if (posicao_ == texto_.size() && !Encher()) break;
    const char* const inicio = texto_.data() + posicao_;
    const char* const fim = texto_.data() + texto_.size();
    const char* p = inicio;
    for (; p < fim; ++p) {
      if (*p == '\'') {
        texto = !texto;
      } else if (*p == ';' && !texto) {
        break;
      } else if (*p == '\0' || *p == '\r') {
        // The copy writes such bytes of a text in hexadecimal.
        CopiaAlterada("há um caractere que uma cópia não tem");
      }
    }
    // Checked before appending, so an unclosed quote cannot gather the rest of a large file in
    // memory.
    if (comando.size() + static_cast<size_t>(p - inicio) > kMaiorComando)
      CopiaAlterada("um comando passa de %d MB", {std::to_string(kMaiorComando >> 20)});
    comando.append(inicio, p);
    posicao_ += static_cast<size_t>(p - inicio);
    // Stopping short of the end means a semicolon was found; otherwise the buffer ran out and the
    // command continues after a refill.
    if (p < fim) {
      ++posicao_;
      ApararNoLugar(comando);
      return true;
    }
  }
  // Brings the sum up to the end of the file, for SomaConfere. Text left without a semicolon is
  // still given as a last command; blanks alone end the reading.
  Somar();
  ApararNoLugar(comando);
  return !comando.empty();
}

}  // namespace caldoria
