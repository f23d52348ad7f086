#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "CabecalhoDeCopia.h"
#include "FormatoDeCopia.h"
#include "backup/CopiaDeProdutos.h"
#include "backup/DiretorioDeCopias.h"
#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace fs = std::filesystem;

namespace caldoria {

namespace {

using Valores = std::vector<std::optional<std::string>>;

// A number as the copy writes one: [-]digits[.digits][e[+|-]digits]. The C library would read more
// ("inf", "nan", hexadecimal), which no column holds.
bool Numero(std::string_view palavra) {
  size_t i = palavra.starts_with('-') ? 1 : 0;
  const auto digitos = [&] {
    const size_t inicio = i;
    while (i < palavra.size() && std::isdigit(static_cast<unsigned char>(palavra[i]))) ++i;
    return i > inicio;
  };
  if (!digitos()) return false;
  if (i < palavra.size() && palavra[i] == '.' && (++i, !digitos())) return false;
  if (i < palavra.size() && (palavra[i] == 'e' || palavra[i] == 'E')) {
    ++i;
    if (i < palavra.size() && (palavra[i] == '+' || palavra[i] == '-')) ++i;
    if (!digitos()) return false;
  }
  return i == palavra.size();
}

// The literals of one product: NULL, a quoted text, X'hex', TRUE, FALSE or a number.
void LerValores(std::string_view lista, Valores& valores) {
  valores.clear();
  size_t i = 0;
  const auto espacos = [&] {
    while (i < lista.size() && lista[i] == ' ') ++i;
  };
  for (;;) {
    espacos();
    if (i >= lista.size()) CopiaAlterada("falta um valor");
    const std::string_view resto = lista.substr(i);
    if (resto.starts_with("NULL")) {
      valores.emplace_back();
      i += 4;
    } else if (resto[0] == '\'') {
      std::string& texto = valores.emplace_back(std::string()).value();
      for (++i;; ++i) {
        if (i >= lista.size()) CopiaAlterada("um texto não termina");
        if (lista[i] == '\'') {
          if (i + 1 < lista.size() && lista[i + 1] == '\'') {
            ++i;
          } else {
            ++i;
            break;
          }
        }
        texto += lista[i];
      }
    } else if (resto.starts_with("X'")) {
      const size_t fim = lista.find('\'', i + 2);
      if (fim == std::string_view::npos || (fim - i - 2) % 2)
        CopiaAlterada("um valor em hexadecimal não termina");
      std::string& bytes = valores.emplace_back(std::string()).value();
      for (size_t p = i + 2; p < fim; p += 2) {
        const auto digito = [&](char c) {
          if (c >= '0' && c <= '9') return c - '0';
          if (c >= 'A' && c <= 'F') return c - 'A' + 10;
          CopiaAlterada("um valor em hexadecimal tem outro caractere");
        };
        bytes += static_cast<char>(digito(lista[p]) * 16 + digito(lista[p + 1]));
      }
      i = fim + 1;
    } else {
      // TRUE, FALSE or a number: the engine reads the text as the literal it is.
      const size_t fim = std::min(lista.find(',', i), lista.size());
      std::string palavra = Aparar(lista.substr(i, fim - i));
      if (palavra.empty()) CopiaAlterada("falta um valor");
      if (palavra != "TRUE" && palavra != "FALSE" && !Numero(palavra))
        CopiaAlterada("um valor não é literal");
      valores.emplace_back(std::move(palavra));
      i = fim;
    }
    espacos();
    if (i == lista.size()) return;
    if (lista[i] != ',') CopiaAlterada("falta uma vírgula entre os valores");
    ++i;
  }
}

std::set<std::string> ColunasDaTabela(firebird::Banco& banco) {
  std::set<std::string> colunas;
  for (const auto& linha : banco.Consultar(
           "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'PRODUTO'"))
    if (linha[0]) colunas.insert(*linha[0]);
  return colunas;
}

}  // namespace

namespace {

// Reads the body of a copy through, checking each statement, and hands each product's columns and
// values to `produto`; fails when anything of the copy is not as the tool writes it.
void Percorrer(EntradaDeCopia& entrada, const DescricaoCopia& descricao,
               const std::function<void(std::string_view colunas, const Valores&)>& produto) {
  std::string comando, colunas;
  Valores valores;
  const auto esperar = [&](std::string_view texto) {
    if (!entrada.Proximo(comando) || comando != texto) CopiaAlterada("falta \"%s\"", {texto});
  };
  esperar("SET SQL DIALECT 1");
  esperar("DELETE FROM PRODUTO");
  int64_t produtos = 0;
  while (entrada.Proximo(comando) && comando != "COMMIT") {
    if (!comando.starts_with(kInicioInsert)) CopiaAlterada("há um comando que não é de inserir produtos");
    const size_t fimColunas = comando.find(") VALUES (");
    if (fimColunas == std::string::npos || comando.back() != ')') CopiaAlterada("um produto não tem valores");
    const std::string_view lista =
        std::string_view(comando).substr(sizeof kInicioInsert - 1, fimColunas - (sizeof kInicioInsert - 1));
    if (colunas.empty())
      colunas = lista;
    else if (lista != colunas)
      CopiaAlterada("os produtos não têm todos as mesmas colunas");
    const size_t inicioValores = fimColunas + 10;
    LerValores(std::string_view(comando).substr(inicioValores, comando.size() - 1 - inicioValores), valores);
    produto(colunas, valores);
    ++produtos;
  }
  if (comando != "COMMIT") CopiaAlterada("falta \"COMMIT\"");
  // What isql would run after the COMMIT, too.
  if (entrada.Proximo(comando)) CopiaAlterada("há um comando depois do COMMIT");
  if (!entrada.SomaConfere()) CopiaAlterada("a soma de verificação não confere");
  if (produtos != descricao.produtos)
    CopiaAlterada("o cabeçalho diz %d produtos, mas há %d",
                  {std::to_string(descricao.produtos), std::to_string(produtos)});
}

}  // namespace

struct CopiaConferida::Estado {
  DescricaoCopia descricao;
  EntradaDeCopia entrada;
  std::string insert;
};

CopiaConferida::CopiaConferida(firebird::Banco& banco, const fs::path& copia)
    : estado_(std::make_unique<Estado>()) {
  DescricaoCopia& descricao = estado_->descricao;
  EntradaDeCopia& entrada = estado_->entrada;
  if (!entrada.Abrir(copia, descricao)) {
    const std::string caminho = copia.string();
    std::error_code erro;
    throw Erro(Formatar(fs::exists(fs::symlink_status(copia, erro))
                            ? "O arquivo %s não é uma cópia de produtos do Conversor Caldoria."
                            : "O arquivo %s não existe. Confira o nome da cópia (conversor-caldoria copias "
                              "lista as cópias guardadas).",
                        {Utf8Valido(caminho) ? Utf8ParaWin1252(caminho) : caminho}));
  }
  // The table's columns are read in a snapshot of their own when no transaction is open, so the one
  // that deletes and inserts starts afresh.
  const bool propria = !banco.TransacaoAberta();
  struct Fim {
    firebird::Banco& banco;
    bool propria;
    ~Fim() {
      if (propria && banco.TransacaoAberta()) try {
          banco.Desfazer();
        } catch (...) {
        }
    }
  } fim{banco, propria};
  // The whole copy is checked before anything is deleted: every column is the table's, every
  // statement as the tool writes it, the checksum holds.
  std::string& insert = estado_->insert;
  Percorrer(entrada, descricao, [&](std::string_view colunas, const Valores&) {
    if (!insert.empty()) return;
    if (propria) banco.IniciarLeitura();
    const auto daTabela = ColunasDaTabela(banco);
    std::string marcadores;
    for (size_t p = 0; p <= colunas.size();) {
      const size_t virgula = std::min(colunas.find(',', p), colunas.size());
      const std::string coluna = Aparar(colunas.substr(p, virgula - p));
      p = virgula + 1;
      if (!daTabela.count(coluna))
        throw Erro(Formatar("A coluna %s da cópia não existe na tabela PRODUTO deste banco.", {coluna}));
      marcadores += marcadores.empty() ? "?" : ", ?";
    }
    insert = std::string(kInicioInsert) + std::string(colunas) + ") VALUES (" + marcadores + ")";
  });
}

CopiaConferida::~CopiaConferida() = default;

int64_t CopiaConferida::Produtos() const {
  return estado_->descricao.produtos;
}

int64_t CopiaConferida::Inserir(firebird::Banco& banco, const std::function<void(int64_t)>& progresso) {
  estado_->entrada.Voltar();
  // Read again, the copy is checked again: a file changed meanwhile fails, and the caller rolls back.
  int64_t n = 0;
  Percorrer(estado_->entrada, estado_->descricao, [&](std::string_view, const Valores& valores) {
    banco.ExecutarExato(estado_->insert, valores);
    if (progresso) progresso(++n);
  });
  return estado_->descricao.produtos;
}

int64_t RestaurarCopia(firebird::Banco& banco, const fs::path& copia) {
  CopiaConferida conferida(banco, copia);
  banco.Executar("Delete from PRODUTO");
  return conferida.Inserir(banco, nullptr);
}

}  // namespace caldoria
