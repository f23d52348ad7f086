#include "platform/workbook/csv/PastaCsv.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria::workbook {
namespace {

constexpr size_t kBloco = 256 * 1024;
// A field keeps the bytes of 32,767 characters of up to four bytes each; the rest is skipped
// unread, so a runaway quote costs no memory.
constexpr size_t kMaxBytesCampo = 4 * kMaxTextoCelula;
// The delimiter is chosen from the first records, read from at most this many bytes.
constexpr size_t kRegistrosAmostra = 20;
constexpr size_t kBytesAmostra = 1024 * 1024;
constexpr int64_t kSemLimite = std::numeric_limits<int64_t>::max();

// How the file's bytes are text.
struct Codificacao {
  enum class Tipo { Win1252, Utf8, Utf16LE, Utf16BE };
  Tipo tipo = Tipo::Win1252;
  size_t inicio = 0;  // the byte where the text starts, past a byte order mark
};

class Arquivo {
 public:
  // The text of a UTF-16 file comes out as Windows-1252, one byte a character; any other file's
  // bytes as they are.
  Arquivo(const std::string& caminho, const std::string& nome, const Codificacao& codificacao = {})
      : f_(std::fopen(caminho.c_str(), "rb")), nome_(nome) {
    if (!f_ || std::fseek(f_.get(), static_cast<long>(codificacao.inicio), SEEK_SET) != 0)
      throw Erro(Formatar("Não foi possível abrir o arquivo '%s'.", {nome}));
    if (codificacao.tipo == Codificacao::Tipo::Utf16LE || codificacao.tipo == Codificacao::Tipo::Utf16BE) {
      bigEndian_ = codificacao.tipo == Codificacao::Tipo::Utf16BE;
      cru_.resize(std::max<size_t>(TamanhoBloco(), 4));  // room for a surrogate pair
    }
  }

  // Up to n bytes; 0 at the end of the file.
  size_t Ler(char* destino, size_t n) { return cru_.empty() ? LerBytes(destino, n) : LerUtf16(destino, n); }

  // A buffer for blocks of this file: a small file gets a small one, since a reading opens the
  // file several times and each fresh buffer is memory touched for nothing.
  size_t TamanhoBloco() const {
    struct stat info {};
    if (fstat(fileno(f_.get()), &info) != 0 || info.st_size < 0) return kBloco;
    return std::min(kBloco, static_cast<size_t>(info.st_size) + 1);
  }

 private:
  size_t LerBytes(char* destino, size_t n) {
    const size_t lidos = std::fread(destino, 1, n, f_.get());
    if (lidos < n && std::ferror(f_.get()))
      throw Erro(Formatar("Não foi possível ler o arquivo '%s'.", {nome_}));
    return lidos;
  }

  // The UTF-16 units read in blocks of their own, each character handed on as one byte. A surrogate
  // pair is one character (none is in Windows-1252), and a lone surrogate or an odd last byte one
  // character that is not: each a '?', as a character outside Windows-1252 is anywhere.
  size_t LerUtf16(char* destino, size_t n) {
    size_t escritos = 0;
    while (escritos < n) {
      if (fimCru_ - inicioCru_ < 4 && !fimDoArquivo_) {
        Recarregar();
        continue;
      }
      const size_t resta = fimCru_ - inicioCru_;
      if (resta == 0) break;
      if (resta == 1) {
        destino[escritos++] = '?';
        inicioCru_ = fimCru_;
        continue;
      }
      const char16_t unidade = Unidade(inicioCru_);
      const bool par =
          unidade >= 0xD800 && unidade < 0xDC00 && resta >= 4 && (Unidade(inicioCru_ + 2) & 0xFC00) == 0xDC00;
      destino[escritos++] = par ? '?' : ByteWin1252(unidade);
      inicioCru_ += par ? 4 : 2;
    }
    return escritos;
  }

  char16_t Unidade(size_t i) const {
    const auto primeiro = static_cast<unsigned char>(cru_[i]),
               segundo = static_cast<unsigned char>(cru_[i + 1]);
    return static_cast<char16_t>(bigEndian_ ? primeiro << 8 | segundo : segundo << 8 | primeiro);
  }

  // Keeps the bytes not yet decoded, fewer than a pair's four, and reads on after them.
  void Recarregar() {
    std::memmove(cru_.data(), cru_.data() + inicioCru_, fimCru_ - inicioCru_);
    fimCru_ -= inicioCru_;
    inicioCru_ = 0;
    const size_t lidos = LerBytes(cru_.data() + fimCru_, cru_.size() - fimCru_);
    fimDoArquivo_ = lidos == 0;
    fimCru_ += lidos;
  }

  struct Fechar {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Fechar> f_;
  const std::string nome_;
  // UTF-16 only: the file's bytes, read and not yet decoded from inicioCru_ to fimCru_.
  std::vector<char> cru_;
  size_t inicioCru_ = 0, fimCru_ = 0;
  bool bigEndian_ = false, fimDoArquivo_ = false;
};

size_t PularAscii(const char* p, size_t i, size_t fim) {
  for (uint64_t bytes; i + 8 <= fim; i += 8) {
    std::memcpy(&bytes, p + i, 8);
    if (bytes & 0x8080808080808080ULL) break;
  }
  while (i < fim && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

// UTF-16 when the file starts with its byte order mark, as a spreadsheet program reads it; else
// UTF-8 when the whole file is well-formed UTF-8, else Windows-1252. ASCII is skipped eight bytes
// at a time; a character cut by the end of a block is carried over to the next one.
Codificacao DescobrirCodificacao(const std::string& caminho, const std::string& nome) {
  using Tipo = Codificacao::Tipo;
  Arquivo arquivo(caminho, nome);
  const size_t tamanhoBloco = arquivo.TamanhoBloco();
  std::vector<char> bloco(tamanhoBloco + 4);
  std::optional<bool> marca;  // whether the file starts with a byte order mark
  size_t guardados = 0;
  for (;;) {
    const size_t lidos = arquivo.Ler(bloco.data() + guardados, tamanhoBloco);
    if (lidos == 0) break;
    const size_t tamanho = guardados + lidos;
    if (!marca) {
      if (tamanho >= 2 && std::memcmp(bloco.data(), "\xFF\xFE", 2) == 0) return {Tipo::Utf16LE, 2};
      if (tamanho >= 2 && std::memcmp(bloco.data(), "\xFE\xFF", 2) == 0) return {Tipo::Utf16BE, 2};
      marca = tamanho >= 3 && std::memcmp(bloco.data(), "\xEF\xBB\xBF", 3) == 0;
    }
    size_t i = 0;
    for (;;) {
      i = PularAscii(bloco.data(), i, tamanho);
      if (i == tamanho) break;
      const auto lider = static_cast<unsigned char>(bloco[i]);
      const size_t n = lider < 0xE0 ? 2 : lider < 0xF0 ? 3 : 4;  // a bad lead byte fails Utf8Valido
      if (i + n > tamanho) break;
      if (!Utf8Valido({bloco.data() + i, n})) return {};
      i += n;
    }
    guardados = tamanho - i;
    std::memmove(bloco.data(), bloco.data() + i, guardados);
  }
  if (guardados != 0) return {};  // the file ends inside a character
  return {Tipo::Utf8, marca.value_or(false) ? 3u : 0u};
}

// Splits the file's records into fields after RFC 4180, reading it in blocks. A field that
// starts with a quote runs to the closing quote ("" inside is one quote) and may hold the
// delimiter and line breaks; anything after the closing quote is kept as written. Elsewhere a
// quote is an ordinary character. CR LF, LF and a lone CR each end a record.
class Analisador {
 public:
  // A quote that is still open at the end of the file is an error unless `tolerarAspaAberta`: the
  // sampling that picks the delimiter tries wrong delimiters too, and those may open quotes.
  Analisador(const std::string& caminho, const std::string& nome, const Codificacao& codificacao,
             char delimitador, bool tolerarAspaAberta = false)
      : arquivo_(caminho, nome, codificacao),
        nome_(nome),
        bloco_(arquivo_.TamanhoBloco()),
        delimitador_(delimitador),
        tolerarAspaAberta_(tolerarAspaAberta) {
    campo_.reserve(std::min(kMaxBytesCampo, bloco_.size()));
    parada_.fill(false);
    for (const char c : {delimitador, '\r', '\n'}) parada_[static_cast<unsigned char>(c)] = true;
  }

  // Passes each field, unquoted, to campo(linha, coluna, bytes) until it returns false, record
  // `ateLinha` ends, `limiteBytes` have been read or the file ends. True when it reached the end
  // of the file; a line break there does not start another record.
  template <class Campo>
  bool Percorrer(Campo&& campo, int64_t ateLinha = kSemLimite, size_t limiteBytes = SIZE_MAX) {
    enum class Estado { InicioCampo, Simples, Aspeado, AspaNoAspeado, DepoisCR };
    Estado estado = Estado::InicioCampo;
    int64_t linha = 1, coluna = 1;
    // The file's own lines, which a quoted field may span, for the message of a quote left open.
    int64_t linhaArquivo = 1, linhaAspa = 0;
    bool crNoAspeado = false;  // the quoted text read so far ends in CR, whose LF may follow
    const auto contarQuebras = [&](const char* de, const char* ate) {
      const auto n = static_cast<size_t>(ate - de);
      if (n == 0) return;
      if (!std::memchr(de, '\n', n) && !std::memchr(de, '\r', n)) {
        crNoAspeado = false;
        return;
      }
      for (; de < ate; ++de) {
        if (*de == '\n' && !crNoAspeado) ++linhaArquivo;
        crNoAspeado = *de == '\r';
        if (crNoAspeado) ++linhaArquivo;
      }
    };
    const auto entregar = [&] {
      const bool segue = campo(linha, coluna, std::string_view(campo_));
      campo_.clear();
      return segue;
    };
    for (size_t total = 0;;) {
      if (total >= limiteBytes) return false;
      const size_t lidos = arquivo_.Ler(bloco_.data(), std::min(bloco_.size(), limiteBytes - total));
      if (lidos == 0) break;
      total += lidos;
      const char* p = bloco_.data();
      const char* const fim = p + lidos;
      while (p < fim) {
        switch (estado) {
          case Estado::DepoisCR:
            estado = Estado::InicioCampo;
            if (*p == '\n') {
              ++p;
              continue;
            }
            [[fallthrough]];
          case Estado::InicioCampo:
            if (*p == '"') {
              ++p;
              estado = Estado::Aspeado;
              linhaAspa = linhaArquivo;
              crNoAspeado = false;
              continue;
            }
            estado = Estado::Simples;
            [[fallthrough]];
          case Estado::Simples: {
            const char* q = p;
            while (q < fim && !parada_[static_cast<unsigned char>(*q)]) ++q;
            Guardar(p, q);
            p = q;
            if (p == fim) continue;
            if (!entregar()) return false;
            const char fimCampo = *p++;
            if (fimCampo == delimitador_) {
              ++coluna;
              estado = Estado::InicioCampo;
              continue;
            }
            ++linhaArquivo;
            if (linha == ateLinha) return false;
            ++linha;
            coluna = 1;
            estado = fimCampo == '\r' ? Estado::DepoisCR : Estado::InicioCampo;
            continue;
          }
          case Estado::Aspeado: {
            const auto* q = static_cast<const char*>(std::memchr(p, '"', fim - p));
            Guardar(p, q ? q : fim);
            contarQuebras(p, q ? q : fim);
            p = q ? q + 1 : fim;
            if (q) {
              estado = Estado::AspaNoAspeado;
              crNoAspeado = false;
            }
            continue;
          }
          case Estado::AspaNoAspeado:
            if (*p == '"') {
              Guardar(p, p + 1);
              ++p;
              estado = Estado::Aspeado;
            } else {
              estado = Estado::Simples;
            }
            continue;
        }
      }
    }
    // A quote still open would make the rest of the file one field: the list would silently lose
    // its rows.
    if (estado == Estado::Aspeado && !tolerarAspaAberta_)
      throw Erro(Formatar(
          "O arquivo '%s' tem aspas abertas na linha %d que não se fecham até o fim do arquivo: confira as "
          "aspas dessa linha.",
          {nome_, std::to_string(linhaAspa)}));
    if (estado == Estado::DepoisCR || (estado == Estado::InicioCampo && coluna == 1)) return true;
    entregar();
    return true;
  }

 private:
  void Guardar(const char* de, const char* ate) {
    campo_.append(de, std::min(static_cast<size_t>(ate - de), kMaxBytesCampo - campo_.size()));
  }

  Arquivo arquivo_;
  const std::string& nome_;
  std::vector<char> bloco_;
  std::string campo_;
  std::array<bool, 256> parada_;
  const char delimitador_;
  const bool tolerarAspaAberta_;
};

// How many records share the most common field count (the larger count on a tie); none when
// that count is one.
size_t Constancia(std::vector<int64_t> campos) {
  std::sort(campos.begin(), campos.end());
  size_t moda = 0;
  int64_t contagemModa = 0;
  for (auto i = campos.begin(); i != campos.end();) {
    const auto fim = std::upper_bound(i, campos.end(), *i);
    if (static_cast<size_t>(fim - i) >= moda) moda = fim - i, contagemModa = *i;
    i = fim;
  }
  return contagemModa > 1 ? moda : 0;
}

// The candidate that splits the first records into more than one field most consistently. Ties
// go to ';', the list separator of the shops' Excel, whose decimal comma sits inside its fields;
// then to TAB, since commas are common inside descriptions. Blank lines say nothing.
char DescobrirDelimitador(const std::string& caminho, const std::string& nome,
                          const Codificacao& codificacao) {
  char escolhido = ';';
  size_t melhor = 0;
  for (const char candidato : {';', '\t', ','}) {
    std::vector<int64_t> campos;  // per record
    int64_t linhaAtual = 0, colunas = 0;
    bool vazio = true;
    const auto fechar = [&] {
      if (linhaAtual != 0 && (colunas > 1 || !vazio)) campos.push_back(colunas);
    };
    const auto contar = [&](int64_t linha, int64_t coluna, std::string_view bytes) {
      if (linha != linhaAtual) {
        fechar();
        if (campos.size() == kRegistrosAmostra) return false;
        linhaAtual = linha;
        vazio = true;
      }
      colunas = coluna;
      vazio = vazio && bytes.empty();
      return true;
    };
    // A record cut by the byte limit is left out.
    if (Analisador(caminho, nome, codificacao, candidato, true).Percorrer(contar, kSemLimite, kBytesAmostra))
      fechar();
    const size_t pontos = Constancia(std::move(campos));
    if (pontos > melhor) melhor = pontos, escolhido = candidato;
  }
  return escolhido;
}

// The field's UTF-8 bytes as Windows-1252, cut at 32,767 characters, into a buffer that keeps its
// capacity. The file is well-formed UTF-8: only a field cut at its byte limit may end inside a
// character.
void Utf8ParaWin1252Em(std::string_view utf8, std::string& destino) {
  destino.clear();
  for (size_t i = 0; i < utf8.size() && destino.size() < kMaxTextoCelula;) {
    const auto lider = static_cast<unsigned char>(utf8[i]);
    const size_t n = lider < 0x80 ? 1 : lider < 0xE0 ? 2 : lider < 0xF0 ? 3 : 4;
    if (i + n > utf8.size()) break;
    char32_t codigo = n == 1 ? lider : lider & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) codigo = (codigo << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    AcrescentarWin1252(destino, codigo);
    i += n;
  }
}

// Records come in the file's order, one row each: its Recuo is 0.
class PastaCsv final : public Pasta {
 public:
  explicit PastaCsv(const std::string& caminho) : Pasta(caminho, Linhas::EmOrdem), caminho_(caminho) {
    Arquivo(caminho_, Nome());  // an unreadable file fails now, not at the first reading
    Listar({NomeParaMensagens(std::filesystem::path(caminho_).stem().string())});
    texto_.reserve(kMaxTextoCelula);
  }

 private:
  std::optional<Extensao> LerAba(int, LeitorCelulas* leitor, int32_t ateLinha, int64_t) override {
    Preparar();
    if (!leitor) {
      Extensao extensao;
      Analisador(caminho_, Nome(), codificacao_, delimitador_)
          .Percorrer([&](int64_t linha, int64_t coluna, std::string_view bytes) {
            if (bytes.empty()) return true;
            ConferirLimites(linha, coluna);
            extensao.ultima.linha = static_cast<int32_t>(linha);
            extensao.ultima.coluna = std::max(extensao.ultima.coluna, static_cast<int32_t>(coluna));
            return true;
          });
      return extensao;
    }
    Celula celula;
    Analisador(caminho_, Nome(), codificacao_, delimitador_)
        .Percorrer(
            [&](int64_t linha, int64_t coluna, std::string_view bytes) {
              if (linha > kMaxLinhas || coluna > kMaxColunas) {
                if (!bytes.empty()) ConferirLimites(linha, coluna);
                return true;  // empty fields past Excel's edge are dropped, as Excel drops them
              }
              celula.tipo = bytes.empty() ? Celula::Tipo::Vazia : Celula::Tipo::Texto;
              celula.texto = Texto(bytes);
              return leitor->Celula(static_cast<int32_t>(linha), static_cast<int32_t>(coluna), celula);
            },
            ateLinha);
    return std::nullopt;  // the last used cell is the last non-empty field's, which a reading does not track
  }

  // A value past Excel's last row or column is refused rather than lost without a word.
  void ConferirLimites(int64_t linha, int64_t coluna) const {
    if (linha > kMaxLinhas)
      throw Erro(Formatar(
          "O arquivo '%s' tem mais de 1.048.576 linhas, o máximo de uma planilha do Excel: divida-o em "
          "arquivos menores.",
          {Nome()}));
    if (coluna > kMaxColunas)
      throw Erro(Formatar(
          "A linha %d do arquivo '%s' tem mais de 16.384 colunas, o máximo de uma planilha do Excel: "
          "confira o separador das colunas e as aspas.",
          {std::to_string(linha), Nome()}));
  }

  void Preparar() {
    if (preparado_) return;
    codificacao_ = DescobrirCodificacao(caminho_, Nome());
    delimitador_ = DescobrirDelimitador(caminho_, Nome(), codificacao_);
    preparado_ = true;
  }

  std::string_view Texto(std::string_view bytes) {
    if (codificacao_.tipo == Codificacao::Tipo::Utf8 && std::any_of(bytes.begin(), bytes.end(), [](char c) {
          return static_cast<unsigned char>(c) >= 0x80;
        })) {
      Utf8ParaWin1252Em(bytes, texto_);
      return texto_;
    }
    return bytes.substr(0, kMaxTextoCelula);
  }

  const std::string caminho_;
  bool preparado_ = false;
  Codificacao codificacao_;
  char delimitador_ = ';';
  std::string texto_;
};

}  // namespace

std::unique_ptr<Pasta> AbrirCsv(const std::string& caminho) {
  return std::make_unique<PastaCsv>(caminho);
}

}  // namespace caldoria::workbook
