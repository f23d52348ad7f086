#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "CabecalhoDeCopia.h"
#include "backup/CopiaDeProdutos.h"
#include "backup/PastaDeCopias.h"
#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace fs = std::filesystem;

namespace caldoria {

namespace {

using Valores = std::vector<std::optional<std::string>>;

// The statements of a copy one by one: up to each ';' outside a text, without the comment lines.
class Comandos {
 public:
  explicit Comandos(std::istream& entrada) : entrada_(entrada) {}

  bool Proximo(std::string& comando) {
    comando.clear();
    constexpr int kFim = std::char_traits<char>::eof();
    std::streambuf* b = entrada_.rdbuf();
    bool texto = false, inicioDeLinha = true;
    for (int lido; (lido = b->sbumpc()) != kFim;) {
      const char c = static_cast<char>(lido);
      if (!texto && inicioDeLinha && c == '-' && b->sgetc() == '-') {
        while ((lido = b->sbumpc()) != kFim && lido != '\n') {
        }
        continue;
      }
      inicioDeLinha = !texto && c == '\n';
      if (c == '\'') texto = !texto;
      if (!texto && c == ';') {
        comando = Aparar(comando);
        return true;
      }
      comando += c;
    }
    comando = Aparar(comando);
    return !comando.empty();
  }

 private:
  std::istream& entrada_;
};

[[noreturn]] void Alterada(std::string_view motivo) {
  throw Erro(Formatar("A cópia está incompleta ou foi alterada: %s.", {motivo}));
}

// The literals of one product: NULL, a quoted text, X'hex', TRUE, FALSE or a number.
Valores LerValores(std::string_view lista) {
  Valores valores;
  size_t i = 0;
  const auto espacos = [&] {
    while (i < lista.size() && lista[i] == ' ') ++i;
  };
  for (;;) {
    espacos();
    if (i >= lista.size()) Alterada("falta um valor");
    const std::string_view resto = lista.substr(i);
    if (resto.starts_with("NULL")) {
      valores.emplace_back();
      i += 4;
    } else if (resto[0] == '\'') {
      std::string& texto = valores.emplace_back(std::string()).value();
      for (++i;; ++i) {
        if (i >= lista.size()) Alterada("um texto não termina");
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
      if (fim == std::string_view::npos || (fim - i - 2) % 2) Alterada("um valor em hexadecimal não termina");
      std::string& bytes = valores.emplace_back(std::string()).value();
      for (size_t p = i + 2; p < fim; p += 2) {
        const auto digito = [&](char c) {
          if (c >= '0' && c <= '9') return c - '0';
          if (c >= 'A' && c <= 'F') return c - 'A' + 10;
          Alterada("um valor em hexadecimal tem outro caractere");
        };
        bytes += static_cast<char>(digito(lista[p]) * 16 + digito(lista[p + 1]));
      }
      i = fim + 1;
    } else {
      // TRUE, FALSE or a number: the engine reads the text as the literal it is.
      const size_t fim = std::min(lista.find(',', i), lista.size());
      std::string palavra = Aparar(lista.substr(i, fim - i));
      for (char c : palavra)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+')
          Alterada("um valor não é literal");
      if (palavra.empty()) Alterada("falta um valor");
      valores.emplace_back(std::move(palavra));
      i = fim;
    }
    espacos();
    if (i == lista.size()) return valores;
    if (lista[i] != ',') Alterada("falta uma vírgula entre os valores");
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

int64_t RestaurarCopia(firebird::Banco& banco, const fs::path& copia) {
  DescricaoCopia descricao;
  if (!LerCabecalho(copia, descricao)) {
    const std::string caminho = copia.string();
    throw Erro(Formatar("O arquivo %s não é uma cópia de produtos do Conversor Caldoria.",
                        {Utf8Valido(caminho) ? Utf8ParaWin1252(caminho) : caminho}));
  }
  std::ifstream entrada(copia, std::ios::binary);
  Comandos comandos(entrada);
  std::string comando, colunas, insert;
  const auto esperar = [&](std::string_view texto) {
    if (!comandos.Proximo(comando) || comando != texto) Alterada(Formatar("falta \"%s\"", {texto}));
  };
  esperar("SET SQL DIALECT 1");
  esperar("DELETE FROM PRODUTO");
  int64_t produtos = 0;
  bool apagado = false;
  const auto apagar = [&] {
    if (!std::exchange(apagado, true)) banco.Executar("Delete from PRODUTO");
  };
  while (comandos.Proximo(comando) && comando != "COMMIT") {
    if (!comando.starts_with(kInicioInsert)) Alterada("há um comando que não é de inserir produtos");
    const size_t fimColunas = comando.find(") VALUES (");
    if (fimColunas == std::string::npos || comando.back() != ')') Alterada("um produto não tem valores");
    const std::string_view lista =
        std::string_view(comando).substr(sizeof kInicioInsert - 1, fimColunas - (sizeof kInicioInsert - 1));
    if (colunas.empty()) {
      // Every column of the copy must be the table's, before anything is deleted.
      colunas = lista;
      const auto daTabela = ColunasDaTabela(banco);
      std::string marcadores;
      for (size_t p = 0; p <= colunas.size();) {
        const size_t virgula = std::min(colunas.find(',', p), colunas.size());
        const std::string coluna = Aparar(std::string_view(colunas).substr(p, virgula - p));
        p = virgula + 1;
        if (!daTabela.count(coluna))
          throw Erro(Formatar("A coluna %s da cópia não existe na tabela PRODUTO deste banco.", {coluna}));
        marcadores += marcadores.empty() ? "?" : ", ?";
      }
      insert = std::string(kInicioInsert) + colunas + ") VALUES (" + marcadores + ")";
    } else if (lista != colunas) {
      Alterada("os produtos não têm todos as mesmas colunas");
    }
    apagar();
    const size_t inicioValores = fimColunas + 10;
    banco.ExecutarExato(insert, LerValores(std::string_view(comando).substr(
                                    inicioValores, comando.size() - 1 - inicioValores)));
    ++produtos;
  }
  if (comando != "COMMIT") Alterada("falta \"COMMIT\"");
  if (produtos != descricao.produtos)
    Alterada(Formatar("o cabeçalho diz %d produtos, mas há %d",
                      {std::to_string(descricao.produtos), std::to_string(produtos)}));
  apagar();
  return produtos;
}

}  // namespace caldoria
