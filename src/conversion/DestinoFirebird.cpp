#include "conversion/DestinoFirebird.h"

#include <algorithm>
#include <cstddef>

#include "platform/firebird/NomeDoBanco.h"
#include "platform/text/Texto.h"

namespace caldoria {

namespace {

// The most a block's values may take together, well inside the engine's limit for a message.
constexpr size_t kMaiorMensagem = 48000;
// The longest value a block's text takes in as a literal.
constexpr size_t kMaiorConstante = 64;

// Room for a value, in steps that keep the block's text from changing at every longer value.
size_t Largura(size_t tamanho) {
  size_t largura = 16;
  while (largura < tamanho) largura *= 2;
  return std::min<size_t>(largura, 32765);
}

}  // namespace

DestinoFirebird::DestinoFirebird(firebird::Banco& banco) : banco_(banco) {}

size_t DestinoFirebird::LinhasPorBloco() const {
  return linhasPorBloco_.value_or(firebird::NoServidor(banco_.Nome()) ? kLinhasPorBlocoNoServidor : 1);
}

void DestinoFirebird::IniciarTransacao() {
  banco_.IniciarTransacao();
}

void DestinoFirebird::Confirmar() {
  Descarregar();
  banco_.Confirmar();
}

void DestinoFirebird::Desfazer() {
  linhas_ = 0;
  valores_.clear();
  banco_.Desfazer();
}

void DestinoFirebird::Executar(std::string_view sql) {
  Descarregar();
  banco_.Executar(sql);
}

void DestinoFirebird::ExecutarComParametros(std::string_view sql, std::span<const std::string> valores) {
  const size_t linhasPorBloco = LinhasPorBloco();
  if (linhasPorBloco <= 1 && linhas_ == 0) return banco_.ExecutarComParametros(sql, valores);
  // Another statement: what is held goes first. A refusal there drops this product too.
  if (linhas_ > 0 && (sql != sql_ || valores.size() != larguras_.size())) {
    try {
      Descarregar();
    } catch (const FalhaAdiada& falha) {
      throw FalhaAdiada(falha.what(), falha.Seguintes() + 1);
    }
  }
  if (linhas_ == 0) {
    sql_ = sql;
    larguras_.assign(valores.size(), 0);
  }
  size_t mensagem = 0;
  for (size_t c = 0; c < valores.size(); ++c) {
    larguras_[c] = std::max(larguras_[c], Largura(valores[c].size()));
    mensagem += larguras_[c] + 4;
  }
  valores_.insert(valores_.end(), valores.begin(), valores.end());
  ++linhas_;
  if (linhas_ >= linhasPorBloco || (linhas_ + 1) * mensagem > kMaiorMensagem) Descarregar();
}

void DestinoFirebird::Descarregar() {
  if (linhas_ == 0) return;
  const size_t linhas = std::exchange(linhas_, 0);
  const size_t colunas = larguras_.size();
  try {
    if (linhas == 1) {
      banco_.ExecutarComParametros(sql_, valores_);
    } else {
      const std::string& bloco = TextoDoBloco(linhas);
      variaveis_.clear();
      for (size_t i = 0; i < valores_.size(); ++i)
        if (!constantes_[i % colunas]) variaveis_.push_back(valores_[i]);
      banco_.ExecutarComParametros(bloco, variaveis_);
    }
    valores_.clear();
    return;
  } catch (const Erro& falhaDoBloco) {
    if (linhas == 1) {
      valores_.clear();
      throw FalhaAdiada(falhaDoBloco.what(), 0);
    }
    // The engine undid the whole block: each product again, alone, in order, up to the one refused;
    // those after it are dropped. When every one goes in alone, the failure was the block's own (a
    // cancelled call).
    for (size_t i = 0; i < linhas; ++i) {
      try {
        banco_.ExecutarComParametros(sql_,
                                     std::span<const std::string>(valores_).subspan(i * colunas, colunas));
      } catch (const Erro& e) {
        valores_.clear();
        throw FalhaAdiada(e.what(), linhas - 1 - i);
      }
    }
    valores_.clear();
    throw FalhaAdiada(falhaDoBloco.what(), 0);
  }
}

// EXECUTE BLOCK (P0_0 VARCHAR(n) CHARACTER SET NONE = ?, ...) AS BEGIN <the INSERT of product 0 with
// :P0_0...>; ... END. Each value reaches its column from a text of character set NONE, as the INSERT
// alone takes it: the engine converts it the same way. Most of a product's columns hold the same value
// for the whole list: a short value that every product of the first block shares is written in the
// text as a string literal, which is such a text too, and only the others travel. A column leaves the
// shared ones for good at the first block that differs, so the text changes a few times at most.
const std::string& DestinoFirebird::TextoDoBloco(size_t linhas) {
  const size_t colunas = larguras_.size();
  const auto partilhado = [&](size_t c, const std::string& valor) {
    for (size_t l = 0; l < linhas; ++l)
      if (valores_[l * colunas + c] != valor) return false;
    return true;
  };
  if (sqlDasConstantes_ != sql_ || constantes_.size() != colunas) {
    sqlDasConstantes_ = sql_;
    constantes_.assign(colunas, std::nullopt);
    for (size_t c = 0; c < colunas; ++c)
      if (valores_[c].size() <= kMaiorConstante && partilhado(c, valores_[c])) constantes_[c] = valores_[c];
  } else {
    for (size_t c = 0; c < colunas; ++c)
      if (constantes_[c] && !partilhado(c, *constantes_[c])) constantes_[c].reset();
  }
  if (linhas == linhasDoBloco_ && larguras_ == largurasDoBloco_ && sql_ == sqlDoBloco_ &&
      constantes_ == constantesDoBloco_)
    return bloco_;
  std::string declaracoes, corpo;
  for (size_t l = 0; l < linhas; ++l) {
    size_t c = 0;
    bool texto = false;
    for (char ch : sql_) {
      if (ch == '\'') texto = !texto;
      if (ch != '?' || texto) {
        corpo += ch;
        continue;
      }
      if (constantes_[c]) {
        AcrescentarLiteral(corpo, *constantes_[c]);
        ++c;
        continue;
      }
      const std::string nome = "P" + std::to_string(l) + "_" + std::to_string(c);
      (declaracoes += declaracoes.empty() ? "" : ", ") +=
          nome + " VARCHAR(" + std::to_string(larguras_[c]) + ") CHARACTER SET NONE = ?";
      corpo += ":" + nome;
      ++c;
    }
    corpo += ";\n";
  }
  bloco_ = "EXECUTE BLOCK (" + declaracoes + ") AS BEGIN\n" + corpo + "END";
  linhasDoBloco_ = linhas;
  largurasDoBloco_ = larguras_;
  sqlDoBloco_ = sql_;
  constantesDoBloco_ = constantes_;
  return bloco_;
}

}  // namespace caldoria
