#include "conversion/DestinoFirebird.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "platform/text/Texto.h"

namespace caldoria {

namespace {

// What a block may take. Through the client library's interfaces Firebird 3 takes statement texts of
// up to 10 MB, 32,767 parameters and messages past 64 KB. But the client library keeps some 1.4 KB
// for each parameter of a prepared statement, and the time to prepare a block grows faster than its
// parameters: a block stays at a thousand parameters (and kMaiorBloco products), which a server
// prepares in a few milliseconds and the run holds in under 2 MB for all its sizes together.
constexpr size_t kMaisParametros = 1024;
constexpr size_t kMaiorTexto = 512 * 1024;
constexpr size_t kMaiorMensagem = 256 * 1024;
// The statements whose blocks are remembered.
constexpr size_t kMaisFormas = 16;
// The longest value a block's text takes in as a literal.
constexpr size_t kMaiorConstante = 64;
// Blocks timed at each number of products, and the fall in the time per product that makes the next
// number worth trying.
constexpr int kMedidasPorTamanho = 3;
constexpr double kGanhoMinimo = 0.05;
// The timings of the best number before the next is tried again, after the first loss.
constexpr int kPrimeiraEspera = 4;

// Room for a value, in steps that keep the block's text from changing at every longer value.
size_t Largura(size_t tamanho) {
  size_t largura = 16;
  while (largura < tamanho) largura *= 2;
  return std::min(largura, firebird::Banco::kMaiorTexto);
}

// The most a value takes in the block, for a value declared `largura` long: in the text, its
// declaration and its place in the call ("A123456 VARCHAR(32765) CHARACTER SET NONE = ?, " and
// ":A123456, "); in the message, its length, its bytes, its null flag and their alignment.
constexpr size_t kTextoPorValor = 58, kTextoPorLinha = 24;  // "EXECUTE PROCEDURE G();\n"
size_t MensagemPorValor(size_t largura) {
  return largura + 8;
}

}  // namespace

DestinoFirebird::DestinoFirebird(firebird::Banco& banco) : banco_(banco) {}

void DestinoFirebird::DefinirLinhasPorBloco(size_t linhas) {
  alvo_ = std::max<size_t>(linhas, 1);
  crescendo_ = false;
}

void DestinoFirebird::IniciarTransacao() {
  // Another database may lie across another link: its blocks grow from the first size again.
  if (banco_.Nome() != nomeDoBanco_) {
    nomeDoBanco_ = banco_.Nome();
    if (crescendo_) {
      alvo_ = kPrimeiroBloco;
      melhor_ = medidos_ = espera_ = 0;
      teto_ = kMaiorBloco;
    }
  }
  banco_.IniciarTransacao();
}

void DestinoFirebird::Confirmar() {
  Descarregar();
  banco_.Confirmar();
}

void DestinoFirebird::Desfazer() {
  Largar();
  banco_.Desfazer();
}

void DestinoFirebird::Executar(std::string_view sql) {
  Descarregar();
  banco_.Executar(sql);
}

// A column whose value every product shares keeps none of its own.
std::string_view DestinoFirebird::Valor(size_t linha, size_t c) const {
  const Coluna& coluna = colunas_[c];
  if (coluna.fins.empty()) return *(*forma_->constantes)[c];
  const size_t inicio = linha == 0 ? 0 : coluna.fins[linha - 1];
  return std::string_view(coluna.dados).substr(inicio, coluna.fins[linha] - inicio);
}

void DestinoFirebird::Largar() {
  linhas_ = 0;
  for (Coluna& coluna : colunas_) {
    coluna.dados.clear();
    coluna.fins.clear();
  }
}

// Whether one more product fits in the block: the values the block's text does not hold travel.
bool DestinoFirebird::CabeMaisUma() const {
  const std::vector<size_t>& larguras = forma_->larguras;
  const auto* constantes = forma_->constantes ? &*forma_->constantes : nullptr;
  size_t texto = sql_.size() + 200, porLinhaTexto = kTextoPorLinha, porLinhaMensagem = 0, porLinha = 0;
  for (size_t c = 0; c < larguras.size(); ++c) {
    if (constantes && (*constantes)[c]) {
      texto += 2 * (*constantes)[c]->size() + 2;
      continue;
    }
    texto += kTextoPorValor;  // the procedure's parameter and its place in the INSERT
    porLinhaTexto += kTextoPorValor;
    porLinhaMensagem += MensagemPorValor(larguras[c]);
    ++porLinha;
  }
  const size_t linhas = linhas_ + 1;
  return linhas * porLinha <= kMaisParametros && texto + linhas * porLinhaTexto <= kMaiorTexto &&
         linhas * porLinhaMensagem <= kMaiorMensagem;
}

void DestinoFirebird::ExecutarComParametros(std::string_view sql, std::span<const std::string> valores) {
  if (alvo_ <= 1 && linhas_ == 0) return banco_.ExecutarComParametros(sql, valores);
  // Another statement: what is held goes first. A refusal there drops this product too.
  if (linhas_ > 0 && (sql != sql_ || valores.size() != forma_->larguras.size())) {
    try {
      Descarregar();
    } catch (const FalhaAdiada& falha) {
      throw FalhaAdiada(falha.what(), falha.Seguintes() + 1);
    }
  }
  if (linhas_ == 0 && (forma_ == nullptr || sql != sql_)) {
    sql_ = sql;
    // A run has a few statements; a caller that sends ever new ones does not pile them up.
    if (formas_.size() >= kMaisFormas && !formas_.contains(sql_)) formas_.clear();
    forma_ = &formas_[sql_];
  }
  std::vector<size_t>& larguras = forma_->larguras;
  if (larguras.size() != valores.size()) {
    larguras.assign(valores.size(), 0);
    forma_->constantes.reset();
  }
  colunas_.resize(valores.size());
  auto* constantes = forma_->constantes ? &*forma_->constantes : nullptr;
  for (size_t c = 0; c < valores.size(); ++c) {
    larguras[c] = std::max(larguras[c], Largura(valores[c].size()));
    Coluna& coluna = colunas_[c];
    if (constantes && (*constantes)[c]) {
      if (valores[c] == *(*constantes)[c]) continue;
      // The column leaves the shared values for good: the products held so far had the shared one.
      for (size_t l = 0; l < linhas_; ++l) {
        coluna.dados += *(*constantes)[c];
        coluna.fins.push_back(static_cast<uint32_t>(coluna.dados.size()));
      }
      (*constantes)[c].reset();
    }
    coluna.dados += valores[c];
    coluna.fins.push_back(static_cast<uint32_t>(coluna.dados.size()));
  }
  ++linhas_;
  if (linhas_ >= alvo_) return Descarregar();
  // A block cut short by what the engine takes is as large as a block gets here.
  noLimite_ = !CabeMaisUma();
  if (noLimite_) Descarregar();
}

void DestinoFirebird::Descarregar() {
  if (linhas_ == 0) return;
  const size_t linhas = std::exchange(linhas_, 0);
  const size_t colunas = forma_->larguras.size();
  const bool noLimite = std::exchange(noLimite_, false);
  const auto limpar = [&] { Largar(); };
  const auto produto = [&](size_t l) -> std::span<const std::string> {
    sozinho_.resize(colunas);
    for (size_t c = 0; c < colunas; ++c) sozinho_[c].assign(Valor(l, c));
    return sozinho_;
  };
  try {
    if (linhas == 1) {
      banco_.ExecutarComParametros(sql_, produto(0));
    } else {
      const bool novo = TextoDoBloco(linhas);
      size_t n = 0;
      for (size_t l = 0; l < linhas; ++l)
        for (size_t c = 0; c < colunas; ++c) {
          if ((*forma_->constantes)[c]) continue;
          if (n == variaveis_.size()) variaveis_.emplace_back();
          variaveis_[n++].assign(Valor(l, c));
        }
      variaveis_.resize(n);
      const auto inicio = std::chrono::steady_clock::now();
      banco_.ExecutarComParametros(forma_->bloco, variaveis_);
      // A new text was prepared first: its time is not the block's.
      if (!novo && (linhas == alvo_ || noLimite))
        Medir(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count() / linhas,
              noLimite);
    }
    limpar();
    return;
  } catch (const Erro& falhaDoBloco) {
    // Cancelled (the program is ending): the block is the run's last, and nothing goes again.
    if (linhas == 1 || banco_.Cancelada()) {
      limpar();
      throw FalhaAdiada(falhaDoBloco.what(), 0);
    }
    // The engine undid the whole block: each product again, alone, in order, up to the one refused;
    // those after it are dropped. When every one goes in alone, the failure was the block's own (a
    // cancelled call).
    for (size_t i = 0; i < linhas; ++i) {
      try {
        banco_.ExecutarComParametros(sql_, produto(i));
      } catch (const Erro& e) {
        limpar();
        throw FalhaAdiada(e.what(), linhas - 1 - i);
      }
    }
    limpar();
    throw FalhaAdiada(falhaDoBloco.what(), 0);
  }
}

// Each number of products is timed over a few blocks, the fastest taken, and compared with the best
// number so far, timed just before: a number that brings the time per product down becomes the best
// and the next is tried. One that does not goes back to the best. A link's times are uneven, so the
// next number is tried again later, after twice as many blocks each time it loses.
void DestinoFirebird::Medir(double segundosPorProduto, bool noLimite) {
  if (!crescendo_) return;
  // What one statement takes is as large as a block gets, while the values are as wide as now.
  if (noLimite) teto_ = alvo_ = forma_->linhasDoBloco;
  menorTempo_ = medidos_ == 0 ? segundosPorProduto : std::min(menorTempo_, segundosPorProduto);
  if (++medidos_ < kMedidasPorTamanho) return;
  medidos_ = 0;
  const auto proximo = [&] { return std::min(melhor_ * 2, teto_); };
  if (alvo_ == melhor_) {
    melhorTempo_ = menorTempo_;
    if (proximo() > melhor_ && --espera_ <= 0) alvo_ = proximo();
  } else if (melhor_ == 0 || menorTempo_ < melhorTempo_ * (1 - kGanhoMinimo)) {
    melhor_ = alvo_;
    melhorTempo_ = menorTempo_;
    esperaDepoisDePerder_ = kPrimeiraEspera;
    if (proximo() > melhor_) alvo_ = proximo();
  } else {
    alvo_ = melhor_;
    espera_ = esperaDepoisDePerder_;
    esperaDepoisDePerder_ *= 2;
  }
}

// EXECUTE BLOCK (A0 VARCHAR(n) CHARACTER SET NONE = ?, ...) AS DECLARE PROCEDURE G (V0 VARCHAR(n)
// CHARACTER SET NONE, ...) AS BEGIN <the INSERT with :V0...>; END BEGIN EXECUTE PROCEDURE G(:A0, ...);
// ... END. The INSERT is written once, in a procedure of the block's own that each product calls: the
// text grows by a call per product, not by a whole INSERT. Each value reaches its column from a text
// of character set NONE, as the INSERT alone takes it: the engine converts it the same way. Most of a
// product's columns hold the same value for the whole list: a short value that every product of the
// first block shares is written in the INSERT as a string literal, which is such a text too, and only
// the others travel. A column leaves the shared ones for good at the first block that differs, so the
// text changes a few times at most. Returns whether the text is new.
bool DestinoFirebird::TextoDoBloco(size_t linhas) {
  Forma& f = *forma_;
  const size_t colunas = f.larguras.size();
  // The first block of a statement finds the values its products share; later products keep them
  // up to date as they come.
  if (!f.constantes) {
    f.constantes.emplace(colunas);
    for (size_t c = 0; c < colunas; ++c) {
      const std::string_view primeiro = Valor(0, c);
      bool partilhado = primeiro.size() <= kMaiorConstante;
      for (size_t l = 1; partilhado && l < linhas; ++l) partilhado = Valor(l, c) == primeiro;
      if (partilhado) (*f.constantes)[c] = std::string(primeiro);
    }
  }
  const std::vector<std::optional<std::string>>& constantes = *f.constantes;
  if (!f.bloco.empty() && linhas == f.linhasDoBloco && f.larguras == f.largurasDoBloco &&
      constantes == f.constantesDoBloco)
    return false;
  const auto tipo = [&](size_t c) {
    return " VARCHAR(" + std::to_string(f.larguras[c]) + ") CHARACTER SET NONE";
  };
  std::string parametros, insert;
  size_t c = 0;
  bool texto = false;
  for (char ch : sql_) {
    if (ch == '\'') texto = !texto;
    if (ch != '?' || texto) {
      insert += ch;
      continue;
    }
    if (constantes[c]) {
      AcrescentarLiteral(insert, *constantes[c]);
    } else {
      (parametros += parametros.empty() ? "" : ", ") += "V" + std::to_string(c) + tipo(c);
      insert += ":V" + std::to_string(c);
    }
    ++c;
  }
  std::string declaracoes, chamadas;
  size_t a = 0;
  for (size_t l = 0; l < linhas; ++l) {
    std::string argumentos;
    for (c = 0; c < colunas; ++c) {
      if (constantes[c]) continue;
      const std::string nome = "A" + std::to_string(a++);
      (declaracoes += declaracoes.empty() ? "" : ", ") += nome + tipo(c) + " = ?";
      (argumentos += argumentos.empty() ? ":" : ", :") += nome;
    }
    chamadas += "EXECUTE PROCEDURE G" + (argumentos.empty() ? argumentos : "(" + argumentos + ")") + ";\n";
  }
  // Lists that would be empty (every value shared) are left out, as the syntax wants.
  const auto entre = [](const std::string& lista) {
    return lista.empty() ? std::string() : " (" + lista + ")";
  };
  // A block's text of another size or form is rarely sent again: what it holds goes back.
  if (!f.bloco.empty()) banco_.LargarPreparado(f.bloco);
  f.bloco = "EXECUTE BLOCK" + entre(declaracoes) + " AS\nDECLARE PROCEDURE G" + entre(parametros) +
            " AS BEGIN\n" + insert + ";\nEND\nBEGIN\n" + chamadas + "END";
  f.linhasDoBloco = linhas;
  f.largurasDoBloco = f.larguras;
  f.constantesDoBloco = constantes;
  return true;
}

}  // namespace caldoria
