#include "conversion/ScriptSql.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaximoPendente = size_t{1} << 20;

// The file a name finally stands for, links followed one by one: a link to a file that does not
// exist yet names that file.
fs::path ArquivoFinal(fs::path caminho) {
  for (int saltos = 0; saltos < 40 && fs::is_symlink(fs::symlink_status(caminho)); ++saltos) {
    const fs::path alvo = fs::read_symlink(caminho);
    caminho = alvo.is_absolute() ? alvo : caminho.parent_path() / alvo;
  }
  return caminho;
}

bool MesmoArquivo(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name nobody can guess, for the moment between writing the script and putting it in place.
std::string NomeAleatorio(const fs::path& final) {
  unsigned char bytes[12];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) throw Erro("getrandom");
  std::string nome = "." + final.filename().string() + ".";
  for (unsigned char b : bytes) {
    nome += "0123456789abcdef"[b >> 4];
    nome += "0123456789abcdef"[b & 15];
  }
  return (final.parent_path() / (nome + ".parcial")).string();
}

// isql reads a script line by line and drops the CR of every CR LF, also inside a text. The
// statements hold a line break only inside their texts, so each CR before an LF is written as a
// text of its own, concatenated: the column receives the same bytes.
void AcrescentarParaIsql(std::string& destino, std::string_view sql) {
  for (size_t p; (p = sql.find("\r\n")) != std::string_view::npos; sql.remove_prefix(p + 1)) {
    destino.append(sql.substr(0, p));
    destino += "' || x'0D' || '";
  }
  destino.append(sql);
}

}  // namespace

ScriptSql::ScriptSql(std::string caminho) : caminho_(std::move(caminho)) {
  struct stat saida {
  }, alvo{};
  const bool saidaAberta = fstat(STDOUT_FILENO, &saida) == 0;
  const fs::path final = caminho_ == "-" ? fs::path() : ArquivoFinal(caminho_);
  const bool existe = !final.empty() && stat(final.c_str(), &alvo) == 0;
  if (caminho_ == "-" || (existe && saidaAberta && MesmoArquivo(alvo, saida))) {
    fd_ = STDOUT_FILENO;  // shares its offset with every other write to standard output
  } else if (existe && !S_ISREG(alvo.st_mode)) {
    fd_ = open(final.c_str(), O_WRONLY | O_CLOEXEC);  // a device or a pipe: nothing to replace
  } else {
    final_ = final.string();
    const fs::path pasta = final.parent_path().empty() ? fs::path(".") : final.parent_path();
    fd_ = open(pasta.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      nomeTemporario_ = NomeAleatorio(final);
      fd_ = open(nomeTemporario_.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
    }
    // A replaced file keeps its permissions.
    if (fd_ >= 0 && existe) fchmod(fd_, alvo.st_mode & 07777);
  }
  if (fd_ < 0)
    throw Erro(Formatar("Não foi possível criar o arquivo '%s': %s.",
                        {Utf8ParaWin1252(caminho_), Utf8ParaWin1252(std::strerror(errno))}));
  pendente_ = "SET SQL DIALECT 1;\n";
}

ScriptSql::~ScriptSql() {
  Fechar();
}

void ScriptSql::Fechar() {
  if (fd_ > STDOUT_FILENO) close(fd_);
  fd_ = -1;
  if (!nomeTemporario_.empty()) unlink(nomeTemporario_.c_str());
  nomeTemporario_.clear();
}

void ScriptSql::FalhaAoGravar(int erro) const {
  throw Erro(Formatar(
      "Não foi possível gravar o arquivo '%s': %s.",
      {Utf8ParaWin1252(caminho_ == "-" ? "saída padrão" : caminho_), Utf8ParaWin1252(std::strerror(erro))}));
}

void ScriptSql::Executar(std::string_view sql) {
  aberta_ = true;
  AcrescentarParaIsql(pendente_, sql);
  pendente_ += ";\n";
  if (pendente_.size() >= kMaximoPendente) Descarregar();
}

void ScriptSql::Descarregar() {
  std::string_view resto = pendente_;
  while (!resto.empty()) {
    const ssize_t escritos = write(fd_, resto.data(), resto.size());
    if (escritos < 0 && errno == EINTR) continue;
    if (escritos <= 0) FalhaAoGravar(escritos < 0 ? errno : ENOSPC);
    resto.remove_prefix(static_cast<size_t>(escritos));
  }
  pendente_.clear();
}

// The finished script takes the target's name in one step: before it the target is as it was.
void ScriptSql::PorNoLugar() {
  if (final_.empty()) return;
  if (fsync(fd_) != 0) FalhaAoGravar(errno);
  if (nomeTemporario_.empty()) {
    const std::string descritor = "/proc/self/fd/" + std::to_string(fd_);
    for (int tentativa = 0; nomeTemporario_.empty(); ++tentativa) {
      std::string nome = NomeAleatorio(final_);
      if (linkat(AT_FDCWD, descritor.c_str(), AT_FDCWD, nome.c_str(), AT_SYMLINK_FOLLOW) == 0)
        nomeTemporario_ = std::move(nome);
      else if (errno != EEXIST || tentativa > 8)
        FalhaAoGravar(errno);
    }
  }
  if (rename(nomeTemporario_.c_str(), final_.c_str()) != 0) FalhaAoGravar(errno);
  nomeTemporario_.clear();
}

void ScriptSql::Confirmar() {
  pendente_ += "COMMIT;\n";
  Descarregar();
  PorNoLugar();
  Fechar();
  aberta_ = false;
}

void ScriptSql::Desfazer() {
  pendente_.clear();
  Fechar();
  aberta_ = false;
}

}  // namespace caldoria
