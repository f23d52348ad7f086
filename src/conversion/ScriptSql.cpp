#include "conversion/ScriptSql.h"

#include <cstdio>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria {

ScriptSql::ScriptSql(std::string caminho) : caminho_(std::move(caminho)), temporario_(caminho_ + ".parcial") {
  saida_.open(temporario_, std::ios::binary | std::ios::trunc);
  if (!saida_) throw Erro(Formatar("Não foi possível criar o arquivo '%s'.", {Utf8ParaWin1252(caminho_)}));
  saida_ << "SET SQL DIALECT 1;\n";
}

ScriptSql::~ScriptSql() {
  if (saida_.is_open()) {
    saida_.close();
    std::remove(temporario_.c_str());
  }
}

void ScriptSql::Executar(std::string_view sql) {
  aberta_ = true;
  saida_.write(sql.data(), static_cast<std::streamsize>(sql.size()));
  saida_ << ";\n";
  if (!saida_) throw Erro(Formatar("Não foi possível gravar o arquivo '%s'.", {Utf8ParaWin1252(caminho_)}));
}

void ScriptSql::Confirmar() {
  saida_ << "COMMIT;\n";
  saida_.close();
  if (!saida_ || std::rename(temporario_.c_str(), caminho_.c_str()) != 0)
    throw Erro(Formatar("Não foi possível gravar o arquivo '%s'.", {Utf8ParaWin1252(caminho_)}));
  aberta_ = false;
}

void ScriptSql::Desfazer() {
  saida_.close();
  std::remove(temporario_.c_str());
  aberta_ = false;
}

}  // namespace caldoria
