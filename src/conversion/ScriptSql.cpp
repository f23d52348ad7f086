#include "conversion/ScriptSql.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

namespace {

constexpr size_t kMaximoPendente = size_t{1} << 20;

// Only a plain file is written aside and put in place at the end. Anything else that exists (a
// device such as /dev/null, a pipe, a link such as /dev/stdout) is written as the run goes:
// renaming over it would replace the device or the link itself.
bool EscreverDireto(const std::string& caminho) {
  struct stat info {};
  return lstat(caminho.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

ScriptSql::ScriptSql(std::string caminho)
    : caminho_(std::move(caminho)), temporario_(EscreverDireto(caminho_) ? caminho_ : caminho_ + ".parcial") {
  saida_.open(temporario_, std::ios::binary | std::ios::trunc);
  if (!saida_) throw Erro(Formatar("Não foi possível criar o arquivo '%s'.", {Utf8ParaWin1252(caminho_)}));
  saida_ << "SET SQL DIALECT 1;\n";
}

void ScriptSql::Descartar() {
  pendente_.clear();
  saida_.close();
  if (temporario_ != caminho_) std::remove(temporario_.c_str());
}

ScriptSql::~ScriptSql() {
  if (saida_.is_open()) Descartar();
}

namespace {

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

void ScriptSql::Executar(std::string_view sql) {
  aberta_ = true;
  AcrescentarParaIsql(pendente_, sql);
  pendente_ += ";\n";
  if (pendente_.size() >= kMaximoPendente) Descarregar();
}

void ScriptSql::Descarregar() {
  saida_.write(pendente_.data(), static_cast<std::streamsize>(pendente_.size()));
  pendente_.clear();
  if (!saida_) throw Erro(Formatar("Não foi possível gravar o arquivo '%s'.", {Utf8ParaWin1252(caminho_)}));
}

void ScriptSql::Confirmar() {
  pendente_ += "COMMIT;\n";
  Descarregar();
  saida_.close();
  if (!saida_ || (temporario_ != caminho_ && std::rename(temporario_.c_str(), caminho_.c_str()) != 0))
    throw Erro(Formatar("Não foi possível gravar o arquivo '%s'.", {Utf8ParaWin1252(caminho_)}));
  aberta_ = false;
}

void ScriptSql::Desfazer() {
  Descartar();
  aberta_ = false;
}

}  // namespace caldoria
