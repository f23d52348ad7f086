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

void ScriptSql::Executar(std::string_view sql) {
  aberta_ = true;
  pendente_.append(sql);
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
