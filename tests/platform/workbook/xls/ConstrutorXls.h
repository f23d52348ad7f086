#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// A small writer of xls files for the reader's tests: BIFF8 or BIFF5 records and the compound
// file around them, laid out so that a test can damage any part it names.
namespace caldoria::test::xls {

// Little-endian bytes.
class Bytes {
 public:
  Bytes& U8(uint8_t v) { return Acrescentar(&v, 1); }
  Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Bytes& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
  }
  Bytes& Texto(std::string_view bytes) { return Acrescentar(bytes.data(), bytes.size()); }
  Bytes& Utf16(std::u16string_view texto) {
    for (const char16_t c : texto) U16(c);
    return *this;
  }
  Bytes& Zeros(size_t n) {
    s_.append(n, '\0');
    return *this;
  }
  operator std::string() const { return s_; }
  const std::string& str() const { return s_; }

 private:
  Bytes& Acrescentar(const void* p, size_t n) {
    s_.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string s_;
};

inline std::string Registro(uint16_t tipo, const std::string& dados) {
  return Bytes().U16(tipo).U16(static_cast<uint16_t>(dados.size())).Texto(dados);
}

// BIFF8 strings with a 16-bit count: one byte a character, or UTF-16.
inline std::string Texto8(std::string_view latin1) {
  return Bytes().U16(static_cast<uint16_t>(latin1.size())).U8(0).Texto(latin1);
}
inline std::string Texto16(std::u16string_view texto) {
  return Bytes().U16(static_cast<uint16_t>(texto.size())).U8(1).Utf16(texto);
}

// Cell records; rows and columns 0-based as the file keeps them.
inline Bytes Celula(uint16_t linha, uint16_t coluna) {
  return Bytes().U16(linha).U16(coluna).U16(15);
}
inline std::string Numero(uint16_t l, uint16_t c, double v) {
  return Registro(0x0203, Celula(l, c).F64(v));
}
inline std::string Rk(uint16_t l, uint16_t c, uint32_t rk) {
  return Registro(0x027E, Celula(l, c).U32(rk));
}
inline std::string MulRk(uint16_t l, uint16_t c, const std::vector<uint32_t>& rks) {
  Bytes b = Bytes().U16(l).U16(c);
  for (const uint32_t rk : rks) b.U16(15).U32(rk);
  return Registro(0x00BD, b.U16(static_cast<uint16_t>(c + rks.size() - 1)));
}
inline std::string LabelSst(uint16_t l, uint16_t c, uint32_t i) {
  return Registro(0x00FD, Celula(l, c).U32(i));
}
inline std::string Label(uint16_t l, uint16_t c, const std::string& texto) {
  return Registro(0x0204, Celula(l, c).Texto(texto));
}
inline std::string BoolErr(uint16_t l, uint16_t c, uint8_t valor, bool erro) {
  return Registro(0x0205, Celula(l, c).U8(valor).U8(erro));
}
// A FORMULA with its cached result (8 bytes) and a formula of one token (=1). `tipo` 0x0206 or
// 0x0406 is the FORMULA of Excel 3.0 or 4.0, which has no 4 bytes before the formula's size.
inline std::string Formula(uint16_t l, uint16_t c, const std::string& resultado, uint16_t tipo = 0x0006) {
  Bytes b = Celula(l, c).Texto(resultado).U16(0);
  if (tipo == 0x0006) b.U32(0);
  return Registro(tipo, b.U16(2).U8(0x1E).U16(1));
}
inline std::string ResultadoEspecial(uint8_t tipo, uint8_t valor = 0) {
  return Bytes().U8(tipo).U8(0).U8(valor).U8(0).U16(0).U16(0xFFFF);
}
inline std::string ResultadoNumero(double v) {
  return Bytes().F64(v);
}
inline std::string String(const std::string& texto) {
  return Registro(0x0207, texto);
}
inline std::string Blank(uint16_t l, uint16_t c) {
  return Registro(0x0201, Celula(l, c));
}
inline std::string MulBlank(uint16_t l, uint16_t c, uint16_t n) {
  Bytes b = Bytes().U16(l).U16(c);
  for (uint16_t i = 0; i < n; ++i) b.U16(15);
  return Registro(0x00BE, b.U16(static_cast<uint16_t>(c + n - 1)));
}
// The sheet's options; bit 0x0010 makes it a dialog sheet.
inline std::string WsBool(uint16_t opcoes) {
  return Registro(0x0081, Bytes().U16(opcoes));
}
inline std::string Continue(const std::string& dados) {
  return Registro(0x003C, dados);
}

inline std::string Bof(bool biff5, uint16_t tipo) {
  if (biff5) return Registro(0x0809, Bytes().U16(0x0500).U16(tipo).U16(0x0DBB).U16(0x07CC));
  return Registro(0x0809, Bytes().U16(0x0600).U16(tipo).U16(0x0DBB).U16(0x07CC).U32(0).U32(6));
}
inline std::string Eof() {
  return Registro(0x000A, {});
}
inline std::string CodePage(uint16_t pagina) {
  return Registro(0x0042, Bytes().U16(pagina));
}
inline std::string FilePass() {
  return Registro(0x002F, Bytes().U16(1).U16(1).U16(1).Zeros(48));
}
// An SST record with its strings already encoded (Texto8, Texto16, or by hand).
inline std::string Sst(uint32_t unicos, const std::string& textos) {
  return Registro(0x00FC, Bytes().U32(unicos).U32(unicos).Texto(textos));
}

struct Aba {
  std::string nome;          // bytes: Latin-1 in BIFF8, the code page's in BIFF5
  std::string registros;     // the sheet's records between its BOF and EOF
  uint8_t tipo = 0;          // 0 worksheet, 1 macro sheet, 2 chart, 6 module
  uint8_t visibilidade = 0;  // 0 visible, 1 hidden, 2 very hidden
};

// A workbook stream: the globals (BOF, `globais`, one BOUNDSHEET a sheet, `depoisDoIndice`, EOF),
// then each sheet.
inline std::string Fluxo(const std::vector<Aba>& abas, const std::string& globais = {}, bool biff5 = false,
                         const std::string& depoisDoIndice = {}) {
  const auto boundsheet = [&](const Aba& aba, uint32_t posicao) {
    Bytes b =
        Bytes().U32(posicao).U8(aba.visibilidade).U8(aba.tipo).U8(static_cast<uint8_t>(aba.nome.size()));
    if (!biff5) b.U8(0);
    return Registro(0x0085, b.Texto(aba.nome));
  };
  size_t posicao = Bof(biff5, 0x0005).size() + globais.size() + depoisDoIndice.size() + Eof().size();
  for (const Aba& aba : abas) posicao += boundsheet(aba, 0).size();
  std::string indice, planilhas;
  for (const Aba& aba : abas) {
    indice += boundsheet(aba, static_cast<uint32_t>(posicao + planilhas.size()));
    planilhas += Bof(biff5, aba.tipo == 2 ? 0x0020 : 0x0010) + aba.registros + Eof();
  }
  return Bof(biff5, 0x0005) + globais + indice + depoisDoIndice + Eof() + planilhas;
}

constexpr uint32_t kFimDaCadeia = 0xFFFFFFFE, kLivre = 0xFFFFFFFF;

struct OpcoesCfb {
  unsigned deslocamento = 9;  // sectors of 512 bytes; 12 for 4096
  std::u16string nomeFluxo = u"Workbook";
  size_t setoresFat = 0;           // at least this many FAT sectors (over 109 needs DIFAT sectors)
  size_t setoresLivres = 0;        // free sectors before the stream's, to put it far in the file
  bool setoresInvertidos = false;  // the stream's sectors stored last first: no two follow in the file
};

// A compound file of one stream. Its sectors: the FAT, the DIFAT, the directory, the free ones,
// the stream's. A stream shorter than 4096 bytes is padded to that size, so it never goes to the
// mini stream.
struct Cfb {
  std::string bytes;
  size_t tamanhoSetor = 0;
  std::vector<uint32_t> setoresFat, setoresDifat;
  uint32_t setorDiretorio = 0, inicioFluxo = 0;

  size_t Posicao(uint32_t setor) const { return (setor + 1) * tamanhoSetor; }
  // Where the FAT entry of a sector is, to damage a chain.
  size_t PosicaoFat(uint32_t setor) const {
    return Posicao(setoresFat[setor / (tamanhoSetor / 4)]) + 4 * (setor % (tamanhoSetor / 4));
  }
  void Gravar32(size_t posicao, uint32_t valor) {
    for (int i = 0; i < 4; ++i) bytes[posicao + i] = static_cast<char>(valor >> (8 * i));
  }
};

inline Cfb ArquivoComposto(std::string fluxo, const OpcoesCfb& opcoes = {}) {
  Cfb cfb;
  const size_t setor = size_t{1} << opcoes.deslocamento, porSetor = setor / 4;
  if (fluxo.size() < 4096) fluxo.resize(4096, '\0');
  const size_t setoresFluxo = (fluxo.size() + setor - 1) / setor;
  size_t fat = std::max<size_t>(opcoes.setoresFat, 1), difat = 0, total = 0;
  for (;;) {
    difat = fat > 109 ? (fat - 109 + porSetor - 2) / (porSetor - 1) : 0;
    total = fat + difat + 1 + opcoes.setoresLivres + setoresFluxo;
    if (fat * porSetor >= total) break;
    ++fat;
  }
  uint32_t proximo = 0;
  for (size_t i = 0; i < fat; ++i) cfb.setoresFat.push_back(proximo++);
  for (size_t i = 0; i < difat; ++i) cfb.setoresDifat.push_back(proximo++);
  cfb.setorDiretorio = proximo++;
  proximo += static_cast<uint32_t>(opcoes.setoresLivres);
  std::vector<uint32_t> cadeia;  // the stream's sectors in its order
  for (size_t i = 0; i < setoresFluxo; ++i)
    cadeia.push_back(proximo + static_cast<uint32_t>(opcoes.setoresInvertidos ? setoresFluxo - 1 - i : i));
  cfb.inicioFluxo = cadeia[0];
  cfb.tamanhoSetor = setor;

  std::vector<uint32_t> tabela(fat * porSetor, kLivre);
  for (const uint32_t s : cfb.setoresFat) tabela[s] = 0xFFFFFFFD;
  for (const uint32_t s : cfb.setoresDifat) tabela[s] = 0xFFFFFFFC;
  tabela[cfb.setorDiretorio] = kFimDaCadeia;
  for (size_t i = 0; i < setoresFluxo; ++i)
    tabela[cadeia[i]] = i + 1 < setoresFluxo ? cadeia[i + 1] : kFimDaCadeia;

  Bytes cabecalho;
  cabecalho.Texto("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")
      .Zeros(16)
      .U16(0x3E)
      .U16(opcoes.deslocamento == 12 ? 4 : 3);
  cabecalho.U16(0xFFFE).U16(static_cast<uint16_t>(opcoes.deslocamento)).U16(6).Zeros(6);
  cabecalho.U32(opcoes.deslocamento == 12 ? 1 : 0)
      .U32(static_cast<uint32_t>(fat))
      .U32(cfb.setorDiretorio)
      .U32(0);
  cabecalho.U32(4096).U32(kFimDaCadeia).U32(0);
  cabecalho.U32(difat ? cfb.setoresDifat[0] : kFimDaCadeia).U32(static_cast<uint32_t>(difat));
  for (size_t i = 0; i < 109; ++i) cabecalho.U32(i < fat ? cfb.setoresFat[i] : kLivre);
  cfb.bytes = cabecalho.str();
  cfb.bytes.resize(setor, '\0');

  std::string corpo((total)*setor, '\0');
  const auto escrever = [&](uint32_t s, const std::string& dados) {
    std::memcpy(&corpo[s * setor], dados.data(), std::min(dados.size(), setor));
  };
  for (size_t k = 0; k < fat; ++k) {
    Bytes b;
    for (size_t i = 0; i < porSetor; ++i) b.U32(tabela[k * porSetor + i]);
    escrever(cfb.setoresFat[k], b);
  }
  for (size_t k = 0; k < difat; ++k) {
    Bytes b;
    for (size_t i = 0; i + 1 < porSetor; ++i) {
      const size_t j = 109 + k * (porSetor - 1) + i;
      b.U32(j < fat ? cfb.setoresFat[j] : kLivre);
    }
    b.U32(k + 1 < difat ? cfb.setoresDifat[k + 1] : kFimDaCadeia);
    escrever(cfb.setoresDifat[k], b);
  }
  const auto entrada = [](std::u16string_view nome, uint8_t tipo, uint32_t filho, uint32_t inicio,
                          uint64_t tamanho) {
    Bytes b;
    b.Utf16(nome).Zeros(64 - 2 * nome.size());
    b.U16(static_cast<uint16_t>(2 * (nome.size() + 1))).U8(tipo).U8(1).U32(kLivre).U32(kLivre).U32(filho);
    b.Zeros(36).U32(inicio).U32(static_cast<uint32_t>(tamanho)).U32(static_cast<uint32_t>(tamanho >> 32));
    return b.str();
  };
  std::string diretorio = entrada(u"Root Entry", 5, 1, kFimDaCadeia, 0) +
                          entrada(opcoes.nomeFluxo, 2, kLivre, cfb.inicioFluxo, fluxo.size());
  while (diretorio.size() < setor) diretorio += entrada(u"", 0, kLivre, 0, 0);
  escrever(cfb.setorDiretorio, diretorio);
  for (size_t i = 0; i < setoresFluxo; ++i)
    std::memcpy(&corpo[cadeia[i] * setor], fluxo.data() + i * setor,
                std::min(setor, fluxo.size() - i * setor));
  cfb.bytes += corpo;
  return cfb;
}

}  // namespace caldoria::test::xls
