#include "backup/CopiaDeProdutos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "CabecalhoDeCopia.h"
#include "DiretorioTrancado.h"
#include "FormatoDeCopia.h"
#include "backup/DiretorioDeCopias.h"
#include "platform/firebird/NomeDoBanco.h"
#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace fs = std::filesystem;

namespace caldoria {

namespace {

std::string Caminho(const fs::path& caminho) {
  const std::string texto = caminho.string();
  return Utf8Valido(texto) ? Utf8ParaWin1252(texto) : texto;
}

// The database's file name without folder and extension, in letters, digits, '.', '_' and '-'.
std::string NomeDoBanco(const std::string& banco) {
  std::string nome = banco.substr(banco.find_last_of("/\\:") + 1);
  if (const size_t ponto = nome.rfind('.'); ponto != std::string::npos && ponto > 0) nome.resize(ponto);
  for (char& c : nome)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  if (nome.size() > 60) nome.resize(60);
  return nome.empty() ? "banco" : nome;
}

// A column name goes into the statement as it stands: it must be one that needs no quotes.
void ConferirNome(const std::string& nome) {
  bool valido = !nome.empty() && std::isupper(static_cast<unsigned char>(nome[0]));
  for (char c : nome)
    valido = valido && (std::isupper(static_cast<unsigned char>(c)) ||
                        std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$');
  if (!valido)
    throw Erro(Formatar("A coluna \"%s\" de PRODUTO tem um nome que a cópia não escreve.", {nome}));
}

// A file in the folder without a name. Where the folder takes none, a hidden one, locked while its
// writer lives so that the pruning knows one left by a killed run (DiretorioTrancado.h).
int CriarSemNome(const fs::path& pasta, std::string& temporario) {
  const int fd = ::open(pasta.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  try {
    // Locked before the pruning, which holds the folder, can see it.
    const DiretorioTrancado tranca(pasta);
    std::string modelo = (pasta / ".copia-XXXXXX").string() + kSufixoParcial;
    const int parcial = ::mkostemps(modelo.data(), sizeof kSufixoParcial - 1, O_CLOEXEC);
    if (parcial >= 0) {
      ::flock(parcial, LOCK_EX);
      temporario = std::move(modelo);
    }
    return parcial;
  } catch (const std::system_error& erro) {
    errno = erro.code().value();
    return -1;
  }
}

}  // namespace

std::string MotivoDaCopia(const fs::path& pasta, int erro) {
  const char* oQueHouve;
  switch (erro) {
    case ENOTDIR:
    case EEXIST:
      oQueHouve =
          "O caminho da pasta de cópias, %s, passa por um arquivo que não é uma pasta. Renomeie ou "
          "remova esse arquivo";
      break;
    case EACCES:
    case EPERM:
      oQueHouve = "Este usuário não tem permissão de gravar na pasta de cópias %s. Dê a ele essa permissão";
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      oQueHouve = "Não há espaço no disco da pasta de cópias %s. Libere espaço nesse disco";
      break;
    case ENOENT:
      oQueHouve = "A pasta de cópias %s foi apagada ou movida durante a conversão. Crie-a de novo";
      break;
    case EROFS:
      oQueHouve = "A pasta de cópias %s está num disco somente para leitura. Torne-o gravável";
      break;
    default:
      oQueHouve = "Houve uma falha do sistema na pasta de cópias %s. Confira a pasta e o disco";
  }
  // The system's words as it has them, whatever the locale: for IT staff.
  const char* descricao = strerrordesc_np(erro);
  return Formatar(oQueHouve, {Caminho(pasta)}) +
         Win1252(
             ", ou desligue as cópias (copias/guardar=false nas configurações; --sem-copia na linha "
             "de comando).\n") +
         (descricao ? descricao : "erro " + std::to_string(erro));
}

// The copy's file: its head written at once and again at the end, when the count and the checksum
// are known; the body compressed a megabyte at a time.
class CopiaDeProdutos::Saida {
 public:
  explicit Saida(int fd) : fd_(fd) {}
  ~Saida() {
    if (fd_ >= 0) ::close(fd_);
  }
  void Cabecalho(std::string banco, std::string data) {
    banco_ = std::move(banco);
    data_ = std::move(data);
    Gravar(MembroArmazenado(TextoDoCabecalho(banco_, data_, 0, 0)));
  }
  void Escrever(std::string_view texto) {
    texto_ += texto;
    if (texto_.size() >= (1u << 20)) Comprimir(false);
  }
  // The body's end, and the head that counts its products and sums it, in the head's place.
  void Concluir(int64_t produtos) {
    Comprimir(true);
    const std::string sem = TextoDoCabecalho(banco_, data_, produtos, 0);
    const uint32_t soma = static_cast<uint32_t>(
        crc32_combine(SomaDoCabecalho(sem), compressor_.Soma(), static_cast<z_off_t>(compressor_.Tamanho())));
    const std::string membro = MembroArmazenado(TextoDoCabecalho(banco_, data_, produtos, soma));
    if (::pwrite(fd_, membro.data(), membro.size(), 0) != static_cast<ssize_t>(membro.size()))
      throw std::system_error(errno ? errno : EIO, std::generic_category());
  }
  // Everything is handed to the system, which starts writing it to the disk at once; the run goes on
  // meanwhile, and Manter waits for the disk only after the commit.
  int Entregar() {
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return std::exchange(fd_, -1);
  }

 private:
  void Comprimir(bool fim) {
    compressor_.Comprimir(texto_, comprimido_, fim);
    texto_.clear();
    Gravar(comprimido_);
    comprimido_.clear();
  }
  void Gravar(std::string_view bytes) {
    for (size_t feito = 0; feito < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + feito, bytes.size() - feito);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::system_error(errno, std::generic_category());
      feito += static_cast<size_t>(n);
    }
  }

  int fd_;
  std::string banco_, data_;
  Compressor compressor_;
  std::string texto_, comprimido_;
};

CopiaDeProdutos::CopiaDeProdutos(fs::path pasta) : pasta_(std::move(pasta)) {}

CopiaDeProdutos::~CopiaDeProdutos() {
  Abandonar();
  saida_.reset();
  // An unnamed file goes with its last descriptor; a hidden one is removed.
  if (fd_ >= 0) ::close(fd_);
  if (!temporario_.empty()) ::unlink(temporario_.c_str());
}

Erro CopiaDeProdutos::Falha(int erro) const {
  return Erro(Win1252("Não foi possível gravar a cópia dos produtos; nenhum produto foi apagado. ") +
              MotivoDaCopia(pasta_, erro));
}

void CopiaDeProdutos::Gravar(firebird::Banco& banco) {
  Abrir(firebird::NomeCanonico(banco.Nome()));
  EscreverProdutos(banco);
}

void CopiaDeProdutos::Iniciar(const firebird::Banco& banco) {
  Abrir(firebird::NomeCanonico(banco.Nome()));
  leitura_ = banco.AbrirLeitura();
  escritor_ = std::thread([this] {
    try {
      EscreverProdutos(*leitura_);
    } catch (...) {
      falha_ = std::current_exception();
    }
  });
}

void CopiaDeProdutos::Concluir() {
  if (escritor_.joinable()) escritor_.join();
  leitura_.reset();
  if (falha_) std::rethrow_exception(std::exchange(falha_, nullptr));
}

void CopiaDeProdutos::Abandonar() noexcept {
  if (!escritor_.joinable()) return;
  parar_ = true;
  leitura_->CancelarOperacao();
  escritor_.join();
  leitura_.reset();
  falha_ = nullptr;
}

void CopiaDeProdutos::Abrir(const std::string& nomeDoBanco) {
  std::error_code erroPasta;
  fs::create_directories(pasta_, erroPasta);
  if (erroPasta) throw Falha(erroPasta.value());

  const std::time_t agora = std::time(nullptr);
  std::tm local{};
  localtime_r(&agora, &local);
  char data[32], carimbo[32];
  std::strftime(data, sizeof data, "%Y-%m-%d %H:%M:%S", &local);
  std::strftime(carimbo, sizeof carimbo, "%Y-%m-%d_%H-%M-%S", &local);
  // The name comes when the run commits (Manter), with the copy's rank. The shop's whole price list:
  // for the user alone.
  raiz_ = NomeDoBanco(nomeDoBanco) + "_" + carimbo;
  const int fd = CriarSemNome(pasta_, temporario_);
  if (fd < 0) throw Falha(errno);

  saida_ = std::make_unique<Saida>(fd);
  try {
    std::string nomeBanco = nomeDoBanco;
    for (char& c : nomeBanco)
      if (c == '\n' || c == '\r') c = ' ';
    if (nomeBanco.size() + sizeof kPrefixoBanco > kMaiorLinhaDoCabecalho)
      throw Erro(Win1252("O nome do banco é longo demais para a cópia dos produtos."));
    // A folder that takes the name but not the bytes fails now, before the run deletes anything.
    saida_->Cabecalho(nomeBanco, data);
    saida_->Escrever("SET SQL DIALECT 1;\nDELETE FROM PRODUTO;\n");
  } catch (const std::system_error& erro) {
    throw Falha(erro.code().value());
  }
}

void CopiaDeProdutos::EscreverProdutos(firebird::Banco& banco) {
  Saida& arquivo = *saida_;
  try {
    std::string inicio;
    produtos_ = 0;
    banco.ConsultarLiterais(
        "SELECT * FROM PRODUTO",
        [&](const std::vector<std::string>& nomes) {
          inicio = kInicioInsert;
          for (size_t i = 0; i < nomes.size(); ++i) {
            ConferirNome(nomes[i]);
            (inicio += i ? ", " : "") += nomes[i];
          }
          inicio += ") VALUES (";
        },
        [&](std::string_view literais) {
          if (parar_) throw Erro("A cópia dos produtos foi interrompida.");
          if (inicio.size() + literais.size() + 2 > kMaiorComando)
            throw Erro(
                Formatar("Um produto ocupa mais de %d MB, mais do que a cópia dos produtos guarda; "
                         "desligue a cópia para substituí-lo.",
                         {std::to_string(kMaiorComando >> 20)}));
          arquivo.Escrever(inicio);
          arquivo.Escrever(literais);
          arquivo.Escrever(");\n");
          ++produtos_;
        });
    arquivo.Escrever("COMMIT;\n");
    arquivo.Concluir(produtos_);
    fd_ = arquivo.Entregar();
  } catch (const std::system_error& erro) {
    throw Falha(erro.code().value());
  }
}

// The rank past every copy in the folder, taken with the folder locked; and a name already taken (a
// copy of an older version, one put there by hand) moves it on.
void CopiaDeProdutos::Nomear() {
  const DiretorioTrancado tranca(pasta_);
  uint64_t ordem = 0;
  std::error_code erro;
  for (const auto& entrada : fs::directory_iterator(pasta_, erro))
    ordem = std::max(ordem, OrdemDaCopia(entrada.path()));
  if (erro) throw std::system_error(erro);
  const std::string descritor = "/proc/self/fd/" + std::to_string(fd_);
  for (;;) {
    char numero[24];
    std::snprintf(numero, sizeof numero, "%06llu", static_cast<unsigned long long>(++ordem));
    const fs::path nome = pasta_ / (raiz_ + "." + numero + kExtensaoDaCopia);
    int feito;
    if (!temporario_.empty()) {
      feito = ::link(temporario_.c_str(), nome.c_str());
    } else {
      feito = ::linkat(AT_FDCWD, descritor.c_str(), AT_FDCWD, nome.c_str(), AT_SYMLINK_FOLLOW);
      // Without /proc, the descriptor itself (which wants more privileges).
      if (feito != 0 && errno == ENOENT) feito = ::linkat(fd_, "", AT_FDCWD, nome.c_str(), AT_EMPTY_PATH);
    }
    if (feito == 0) {
      arquivo_ = nome;
      break;
    }
    if (errno != EEXIST) throw std::system_error(errno, std::generic_category());
  }
  if (!temporario_.empty()) ::unlink(std::exchange(temporario_, {}).c_str());
  ::fsync(tranca.Descritor());  // the name on the disk too
}

void CopiaDeProdutos::Manter() noexcept {
  if (fd_ < 0) return;
  std::string motivo;
  try {
    // On the disk before it takes its name; the run has committed, so a failure here changes nothing
    // of it.
    ::fdatasync(fd_);
    Nomear();
  } catch (const std::filesystem::filesystem_error& e) {
    motivo = e.what();  // the folder's listing broke off: the library says why
  } catch (const std::system_error& erro) {
    motivo = MotivoDaCopia(pasta_, erro.code().value());
  } catch (const std::exception& e) {
    motivo = e.what();
  }
  if (!motivo.empty())
    aviso_ = Formatar(
        "Os produtos novos foram gravados, mas a cópia dos substituídos não pôde ser guardada. %s", {motivo});
  ::close(std::exchange(fd_, -1));
  if (arquivo_.empty()) return;
  try {
    ManterMaisNovas(pasta_, LimitesConfigurados(&aviso_), arquivo_);
  } catch (...) {
    // Nothing is pruned this time; the next copy prunes.
  }
}

}  // namespace caldoria
