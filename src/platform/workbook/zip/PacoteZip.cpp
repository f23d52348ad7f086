#include "platform/workbook/zip/PacoteZip.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/xml/ValoresXml.h"

namespace caldoria::workbook {
namespace {

// Bytes inflated from the zip at a time.
constexpr size_t kBloco = 256 * 1024;
// Parts larger than this are inflated on a thread of their own while the XML is read.
constexpr uint64_t kParaleloAPartirDe = 4 * kBloco;
// Except under the fuzzer: how the two threads take turns would change how often each branch of
// the hand-over runs, so one input would reach other features each time it runs.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kInflarEmParalelo = false;
#else
constexpr bool kInflarEmParalelo = true;
#endif

// Deflate packs at most about 1,030 bytes into one, so a part that inflates past 1,000 times its
// packed size is a zip bomb; below a few hundred megabytes it does no harm and is read anyway.
// No part is read past 8 GiB at all.
constexpr uint64_t kRazaoMaxima = 1000;
constexpr uint64_t kPisoLimite = uint64_t{256} << 20;
constexpr uint64_t kTetoLimite = uint64_t{8} << 30;

uint64_t LimiteDescompactado(uint64_t compactado) {
  const uint64_t proporcional =
      compactado > kTetoLimite / kRazaoMaxima ? kTetoLimite : compactado * kRazaoMaxima;
  return std::min(kTetoLimite, std::max(kPisoLimite, proporcional));
}

}  // namespace

namespace {

// A part stored or deflated without encryption, as the package holds it, inflated here: by ISA-L's
// inflate, about twice as fast as zlib's, which libzip would take, and like it able to stop after
// any block of output, so that only blocks are held (libdeflate, faster still, wants the whole
// part in memory); and the CRC-32 of the bytes by libdeflate, several times faster than zlib's.
// Any other part is read through libzip, which knows every method and the encryptions.
class Inflador {
 public:
  // `arquivo` was opened with ZIP_FL_COMPRESSED; `crc`, when the package gives it, is checked at
  // the end.
  Inflador(zip_file_t* arquivo, bool deflate, std::optional<uint32_t> crc)
      : arquivo_(arquivo), deflate_(deflate), esperado_(crc) {
    if (!deflate_) return;
    entrada_.reset(new char[kEntrada]);
    estado_ = std::make_unique<inflate_state>();
    isal_inflate_init(estado_.get());  // raw deflate, the whole window
  }
  Inflador(const Inflador&) = delete;
  Inflador& operator=(const Inflador&) = delete;

  // As zip_fread: up to `n` bytes, 0 at the end, -1 when the part is damaged.
  zip_int64_t Ler(char* destino, size_t n) {
    if (fim_) return 0;
    size_t feitos = 0;
    if (!deflate_) {
      const zip_int64_t lidos = zip_fread(arquivo_, destino, n);
      if (lidos < 0) return -1;
      feitos = static_cast<size_t>(lidos);
      fim_ = lidos == 0;
    } else {
      inflate_state& z = *estado_;
      z.next_out = reinterpret_cast<uint8_t*>(destino);
      z.avail_out = static_cast<uint32_t>(n);
      while (z.avail_out > 0 && !fim_) {
        bool ultima = false;
        if (z.avail_in == 0) {
          const zip_int64_t lidos = zip_fread(arquivo_, entrada_.get(), kEntrada);
          if (lidos < 0) return -1;
          z.next_in = reinterpret_cast<uint8_t*>(entrada_.get());
          z.avail_in = static_cast<uint32_t>(lidos);
          ultima = lidos == 0;  // what the inflater still holds may end the data
        }
        if (isal_inflate(&z) != ISAL_DECOMP_OK) return -1;
        fim_ = z.block_state == ISAL_BLOCK_FINISH;
        if (ultima && !fim_ && z.avail_out > 0) return -1;  // the data ends before its last block
      }
      feitos = n - z.avail_out;
    }
    crc_ = libdeflate_crc32(crc_, destino, feitos);
    if (fim_ && esperado_ && crc_ != *esperado_) return -1;
    return static_cast<zip_int64_t>(feitos);
  }

 private:
  static constexpr size_t kEntrada = 64 * 1024;
  zip_file_t* const arquivo_;
  const bool deflate_;
  const std::optional<uint32_t> esperado_;
  std::unique_ptr<char[]> entrada_;
  std::unique_ptr<inflate_state> estado_;
  uint32_t crc_ = 0;
  bool fim_ = false;
};

// The inflated bytes of one part, a block at a time. A large part is inflated by a thread of its
// own a few blocks ahead of the parser, so that inflating and parsing share the cores; only those
// few blocks are ever held.
class Fluxo {
 public:
  enum class Estado { Bom, Danificado, Grande };
  struct Bloco {
    std::string_view bytes;  // empty at the end of the part
    Estado estado = Estado::Bom;
  };

  // With an inflater the part is read through it, otherwise through libzip.
  Fluxo(zip_file_t* arquivo, Inflador* inflador, uint64_t limite, bool paralelo)
      : arquivo_(arquivo), inflador_(inflador), limite_(limite) {
    blocos_[0].dados.reset(new char[kBloco]);
    if (!paralelo) return;
    for (auto& bloco : blocos_) bloco.dados.reset(new char[kBloco]);
    try {
      trabalhador_ = std::thread([this] { Produzir(); });
    } catch (const std::system_error&) {
      // without a thread the part is inflated in turn with the parsing
    }
  }

  ~Fluxo() {
    if (!trabalhador_.joinable()) return;
    {
      const std::lock_guard trava(mutex_);
      parar_ = true;
    }
    livre_.notify_one();
    trabalhador_.join();
  }

  // The next block; the one before is given back.
  Bloco Proximo() {
    if (!trabalhador_.joinable()) {
      Encher(blocos_[0]);
      return blocos_[0].Ver();
    }
    std::unique_lock trava(mutex_);
    if (emUso_) {
      ++consumidos_;
      livre_.notify_one();
    }
    pronto_.wait(trava, [this] { return produzidos_ > consumidos_; });
    emUso_ = true;
    return blocos_[consumidos_ % kBlocos].Ver();
  }

 private:
  static constexpr size_t kBlocos = 4;
  struct Memoria {
    std::unique_ptr<char[]> dados;
    zip_int64_t tamanho = 0;
    Estado estado = Estado::Bom;
    Bloco Ver() const {
      return {std::string_view(dados.get(), tamanho > 0 ? static_cast<size_t>(tamanho) : 0), estado};
    }
  };

  void Encher(Memoria& bloco) {
    bloco.tamanho = inflador_ ? inflador_->Ler(bloco.dados.get(), kBloco)
                              : zip_fread(arquivo_, bloco.dados.get(), kBloco);
    total_ += bloco.tamanho > 0 ? static_cast<uint64_t>(bloco.tamanho) : 0;
    bloco.estado = bloco.tamanho < 0 ? Estado::Danificado : total_ > limite_ ? Estado::Grande : Estado::Bom;
  }

  void Produzir() {
    for (size_t n = 0;; ++n) {
      {
        std::unique_lock trava(mutex_);
        livre_.wait(trava, [&] { return parar_ || n < consumidos_ + kBlocos; });
        if (parar_) return;
      }
      Memoria& bloco = blocos_[n % kBlocos];
      Encher(bloco);
      {
        const std::lock_guard trava(mutex_);
        produzidos_ = n + 1;
      }
      pronto_.notify_one();
      if (bloco.tamanho <= 0 || bloco.estado != Estado::Bom) return;
    }
  }

  zip_file_t* const arquivo_;
  Inflador* const inflador_;
  const uint64_t limite_;
  uint64_t total_ = 0;
  std::array<Memoria, kBlocos> blocos_;
  std::mutex mutex_;
  std::condition_variable pronto_, livre_;
  size_t produzidos_ = 0, consumidos_ = 0;
  bool emUso_ = false, parar_ = false;
  std::thread trabalhador_;
};

std::string DecodificarPercentuais(std::string_view parte) {
  std::string saida;
  for (size_t i = 0; i < parte.size(); ++i) {
    auto hex = [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) ? (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10) : -1;
    };
    if (parte[i] == '%' && i + 2 < parte.size() && hex(parte[i + 1]) >= 0 && hex(parte[i + 2]) >= 0) {
      saida.push_back(static_cast<char>(hex(parte[i + 1]) * 16 + hex(parte[i + 2])));
      i += 2;
    } else {
      saida.push_back(parte[i]);
    }
  }
  return saida;
}

}  // namespace

std::string NomeParte(std::string_view parte) {
  return Utf8ParaWin1252(parte.substr(0, 200));
}

PacoteZip::PacoteZip(const std::string& caminho, const std::string& nome) : nome_(nome) {
  int erro = 0;
  zip_ = zip_open(caminho.c_str(), ZIP_RDONLY, &erro);
  if (zip_) {
    try {
      Indexar();
    } catch (...) {
      zip_discard(zip_);
      throw;
    }
    return;
  }
  switch (erro) {
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
      throw Erro(Formatar("Não foi possível abrir o arquivo '%s'.", {nome_}));
    case ZIP_ER_MEMORY:
      throw std::bad_alloc();
    default:
      Danificado("não é um pacote zip íntegro (pode estar incompleto).", {});
  }
}

PacoteZip::~PacoteZip() {
  if (zip_) zip_discard(zip_);
}

// Names in a package are compared without case, and some writers separate folders with backslashes.
std::string PacoteZip::Chave(std::string_view nome) {
  std::string chave = Minusculas(nome);
  std::replace(chave.begin(), chave.end(), '\\', '/');
  return chave;
}

// Every entry by its part name. Two entries of one name leave it unknown which of them the
// writer meant: such a package is damaged (a zip library keeps one of them, another program the
// other).
void PacoteZip::Indexar() {
  const zip_int64_t entradas = zip_get_num_entries(zip_, 0);
  entradas_.reserve(static_cast<size_t>(std::max<zip_int64_t>(entradas, 0)));
  for (zip_int64_t i = 0; i < entradas; ++i) {
    const char* nome = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0);
    if (!nome) continue;
    if (!entradas_.emplace(Chave(nome), i).second)
      Danificado("o pacote zip tem duas entradas com o nome '%s'.", {NomeParte(nome)});
  }
}

void PacoteZip::Danificado(std::string_view detalhe,
                           std::initializer_list<std::string_view> argumentos) const {
  throw Erro(Formatar("O arquivo '%s' está danificado: %s", {nome_, Formatar(detalhe, argumentos)}));
}

int64_t PacoteZip::Localizar(const std::string& parte) const {
  // Some writers store part names without percent-encoding.
  for (const std::string& nome : {parte, DecodificarPercentuais(parte)}) {
    const auto entrada = entradas_.find(Chave(nome));
    if (entrada != entradas_.end()) return entrada->second;
  }
  return -1;
}

void PacoteZip::ProtegidoPorSenha() const {
  throw Erro(Formatar("O arquivo '%s' está protegido por senha.", {nome_}));
}

std::optional<std::string> PacoteZip::LerPequena(const std::string& parte, size_t maximo) {
  const int64_t indice = Localizar(parte);
  if (indice < 0) return std::nullopt;
  const auto fecharArquivo = [](zip_file_t* f) { zip_fclose(f); };
  const std::unique_ptr<zip_file_t, decltype(fecharArquivo)> arquivo(
      zip_fopen_index(zip_, static_cast<zip_uint64_t>(indice), 0), fecharArquivo);
  if (!arquivo) return std::nullopt;
  std::string bytes(maximo + 1, '\0');
  size_t lidos = 0;
  for (zip_int64_t n; lidos < bytes.size() &&
                      (n = zip_fread(arquivo.get(), bytes.data() + lidos, bytes.size() - lidos)) > 0;)
    lidos += static_cast<size_t>(n);
  if (lidos > maximo) return std::nullopt;
  bytes.resize(lidos);
  return bytes;
}

bool PacoteZip::Ler(const std::string& parte, xml::ManipuladorXml& manipulador) {
  const int64_t indice = Localizar(parte);
  if (indice < 0) Danificado("falta a parte '%s'.", {NomeParte(parte)});
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(indice), 0, &info) != 0)
    Danificado("a parte '%s' não pôde ser lida.", {NomeParte(parte)});
  const uint64_t limite = LimiteDescompactado(info.valid & ZIP_STAT_COMP_SIZE ? info.comp_size : 0);
  const auto bomba = [&] {
    Danificado("a parte '%s' se expandiria a mais de %s MB, muito além do seu tamanho compactado.",
               {NomeParte(parte), std::to_string(limite >> 20)});
  };
  if ((info.valid & ZIP_STAT_SIZE) && info.size > limite) bomba();

  const bool cru = (info.valid & ZIP_STAT_COMP_METHOD) &&
                   (info.comp_method == ZIP_CM_DEFLATE || info.comp_method == ZIP_CM_STORE) &&
                   (info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method == ZIP_EM_NONE;
  const auto fecharArquivo = [](zip_file_t* f) { zip_fclose(f); };
  const std::unique_ptr<zip_file_t, decltype(fecharArquivo)> arquivo(
      zip_fopen_index(zip_, static_cast<zip_uint64_t>(indice), cru ? ZIP_FL_COMPRESSED : 0), fecharArquivo);
  if (!arquivo) {
    if (zip_error_code_zip(zip_get_error(zip_)) == ZIP_ER_NOPASSWD ||
        zip_error_code_zip(zip_get_error(zip_)) == ZIP_ER_ENCRNOTSUPP)
      ProtegidoPorSenha();
    Danificado("a parte '%s' não pôde ser descompactada.", {NomeParte(parte)});
  }
  std::optional<Inflador> inflador;
  if (cru)
    inflador.emplace(arquivo.get(), info.comp_method == ZIP_CM_DEFLATE,
                     info.valid & ZIP_STAT_CRC ? std::optional<uint32_t>(info.crc) : std::nullopt);
  xml::LeitorXml leitor(manipulador, xml::kMaxBytesTexto);
  Fluxo fluxo(arquivo.get(), inflador ? &*inflador : nullptr, limite,
              kInflarEmParalelo && (info.valid & ZIP_STAT_SIZE) && info.size > kParaleloAPartirDe);
  try {
    for (;;) {
      const Fluxo::Bloco bloco = fluxo.Proximo();
      if (bloco.estado == Fluxo::Estado::Danificado)
        Danificado("a parte '%s' não pôde ser descompactada.", {NomeParte(parte)});
      if (bloco.estado == Fluxo::Estado::Grande) bomba();
      if (bloco.bytes.empty()) {
        leitor.Terminar();
        return true;
      }
      if (!leitor.Ler(bloco.bytes)) return false;
    }
  } catch (const xml::FalhaXml& falha) {
    Danificado("%s", {falha.Descrever(Formatar("a parte '%s'", {NomeParte(parte)}))});
  }
}

}  // namespace caldoria::workbook
