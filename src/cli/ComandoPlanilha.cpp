#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/Argumentos.h"
#include "cli/Campo.h"
#include "cli/LinhaDeComando.h"
#include "cli/Terminal.h"
#include "excel/TDMCotrolaExcel.h"
#include "platform/workbook/Pasta.h"

namespace caldoria::cli {
namespace {

void ListarAbas(TDMCotrolaExcel& excel) {
  const std::vector<std::string> abas = excel.ObterAbas();
  excel.LiberarAbas();
  for (size_t i = 0; i < abas.size(); ++i) {
    excel.SelecionarAba(static_cast<int>(i + 1));
    const int32_t linha = excel.UltimaLinha(), coluna = excel.UltimaColuna();
    std::string registro = std::to_string(i + 1) + "\t";
    AcrescentarCampo(registro, abas[i]);
    registro += "\t" + std::to_string(linha) + "\t" + std::to_string(coluna) + "\n";
    std::fwrite(registro.data(), 1, registro.size(), stdout);
  }
}

// A sheet printed in one reading would not be: a row or a cell came after later ones, or its rows
// found no room to wait in. It is printed in two readings instead, the first for its last used cell.
// Thrown to end the one reading, from within it, before anything is printed.
struct DuasLeituras : std::exception {};

// The rows of one reading, held until the reading has found the sheet's last used column: each
// without the empty fields at its end, and how many fields it has. Past 256 KB they wait in an
// unnamed temporary file, so that a sheet of any height takes no more memory than that and two
// bytes a row.
class LinhasRetidas {
 public:
  LinhasRetidas() { texto_.reserve(kMaximoNaMemoria + (16 << 10)); }
  ~LinhasRetidas() {
    if (arquivo_ >= 0) close(arquivo_);
  }
  LinhasRetidas(const LinhasRetidas&) = delete;
  LinhasRetidas& operator=(const LinhasRetidas&) = delete;

  // A row's fields are appended here, joined by TAB, and then Terminar(campos) ends the row.
  std::string& Texto() { return texto_; }
  void Terminar(int32_t campos) {
    texto_ += '\n';
    campos_.push_back(static_cast<uint16_t>(campos));
    if (texto_.size() > kMaximoNaMemoria) Descarregar();
  }

  // Writes every row to standard output, `colunas` fields each.
  void Imprimir(int32_t colunas) {
    std::string saida;
    size_t linha = 0;
    const auto imprimir = [&](std::string_view texto) {  // whole rows; gives how much it took
      size_t feito = 0;
      for (const char* fim;
           (fim = static_cast<const char*>(std::memchr(texto.data() + feito, '\n', texto.size() - feito)));) {
        const auto tamanho = static_cast<size_t>(fim - texto.data()) - feito;
        saida.append(texto.data() + feito, tamanho);
        saida.append(static_cast<size_t>(std::max(0, colunas - std::max<int32_t>(1, campos_[linha++]))),
                     '\t');
        saida += '\n';
        feito += tamanho + 1;
        if (saida.size() > kMaximoNaMemoria) Saida(saida);
      }
      return feito;
    };
    if (arquivo_ >= 0) {
      Descarregar();
      if (lseek(arquivo_, 0, SEEK_SET) != 0) throw DuasLeituras{};
      std::string bloco;  // grows only for a row longer than it, never filled again
      size_t cheio = 0;
      for (;;) {
        if (bloco.size() < cheio + kMaximoNaMemoria) bloco.resize(cheio + kMaximoNaMemoria);
        const ssize_t lidos = read(arquivo_, bloco.data() + cheio, kMaximoNaMemoria);
        if (lidos < 0 && errno == EINTR) continue;
        if (lidos < 0) throw std::system_error(errno, std::generic_category());
        if (lidos == 0) break;
        cheio += static_cast<size_t>(lidos);
        const size_t feito = imprimir({bloco.data(), cheio});
        std::memmove(bloco.data(), bloco.data() + feito, cheio - feito);
        cheio -= feito;
      }
    }
    imprimir(texto_);
    Saida(saida);
  }

 private:
  static constexpr size_t kMaximoNaMemoria = size_t{256} << 10;

  static void Saida(std::string& texto) {
    std::fwrite(texto.data(), 1, texto.size(), stdout);
    texto.clear();
  }

  // The rows so far go to the temporary file, made at the first call. Any failure gives up the one
  // reading: nothing has been printed yet.
  void Descarregar() {
    if (arquivo_ < 0) {
      const char* tmp = std::getenv("TMPDIR");
      const std::string pasta = tmp && *tmp ? tmp : "/tmp";
      arquivo_ = open(pasta.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (arquivo_ < 0) {  // a file system without unnamed files
        std::string modelo = pasta + "/conversor-caldoria-XXXXXX";
        arquivo_ = mkostemp(modelo.data(), O_CLOEXEC);
        if (arquivo_ >= 0) unlink(modelo.c_str());
      }
      if (arquivo_ < 0) throw DuasLeituras{};
    }
    for (size_t feito = 0; feito < texto_.size();) {
      const ssize_t n = write(arquivo_, texto_.data() + feito, texto_.size() - feito);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw DuasLeituras{};
      feito += static_cast<size_t>(n);
    }
    texto_.clear();
  }

  std::string texto_;
  std::vector<uint16_t> campos_;  // a sheet has at most 16,384 columns
  int arquivo_ = -1;
};

// Rows 1 to `ultimaLinha` (the last used row when not given) of the attached worksheet in one
// reading, which also finds the sheet's last used cell. False, before it has printed anything, when
// the rows cannot be printed so.
bool ImprimirNumaLeitura(TDMCotrolaExcel& excel, std::optional<int32_t> ultimaLinha) try {
  LinhasRetidas retidas;
  int32_t atual = 1;   // the row being read
  int32_t campos = 0;  // the fields written of it: up to its last non-empty cell
  const auto terminarLinha = [&] {
    retidas.Terminar(campos);
    campos = 0;
    ++atual;
  };
  std::exception_ptr falha;  // a cell that cannot be read
  try {
    excel.LerCelulas(ultimaLinha.value_or(workbook::kMaxLinhas),
                     [&](int32_t l, int32_t c, std::string_view texto) {
                       // A row's cells come in order of their columns from every known writer.
                       if (l < atual || (l == atual && c <= campos)) throw DuasLeituras{};
                       while (atual < l) terminarLinha();
                       if (texto.empty()) return;
                       std::string& linha = retidas.Texto();
                       const auto tabs = static_cast<size_t>(c - campos - (campos == 0 ? 1 : 0));
                       if (tabs == 1)
                         linha += '\t';  // the next cell's, most often: no call to fill one byte
                       else
                         linha.append(tabs, '\t');
                       AcrescentarCampo(linha, texto);
                       campos = c;
                     });
  } catch (const DuasLeituras&) {
    return false;
  } catch (...) {
    falha = std::current_exception();
  }
  if (!falha) {
    const int32_t ate = ultimaLinha ? *ultimaLinha : excel.UltimaLinha();
    while (atual <= ate) terminarLinha();
  }
  // After a cell that cannot be read, the rows before its row are printed, as wide as the sheet, as
  // the last cell's own reading finds it; when that reading fails, it tells why instead.
  retidas.Imprimir(excel.UltimaColuna());
  if (falha) std::rethrow_exception(falha);
  return true;
} catch (const DuasLeituras&) {
  return false;
}

// Rows 1 to `ate` of the attached worksheet, each from column 1 to its last used column, after a
// reading for the last used cell. A file may store a row after later ones, as far back as the
// sheet's Recuo: the rows not yet printed wait in a ring of Recuo + 1 rows, and a row is printed
// once the reading is past it by more than that.
void ImprimirLinhas(TDMCotrolaExcel& excel, int32_t ate) {
  const int32_t colunas = excel.UltimaColuna();
  const auto recuo = static_cast<size_t>(excel.Recuo());
  // A row's cells, made when the row gets its first one; printed rows keep them, emptied, for the
  // row that takes their place.
  std::vector<std::vector<std::string>> pendentes(std::min<size_t>(recuo, workbook::kMaxLinhas) + 1);
  const auto pendente = [&](int32_t linha) -> std::vector<std::string>& {
    return pendentes[static_cast<size_t>(linha) % pendentes.size()];
  };
  std::string saida;
  const auto descarregar = [&] {
    std::fwrite(saida.data(), 1, saida.size(), stdout);
    saida.clear();
  };
  int32_t atual = 1;  // the first row not yet printed
  const auto imprimirAte = [&](int64_t limite) {
    for (; atual < limite; ++atual) {
      std::vector<std::string>& celulas = pendente(atual);
      if (celulas.empty()) {
        saida.append(static_cast<size_t>(colunas - 1), '\t');
      } else {
        for (int32_t c = 0; c < colunas; ++c) {
          if (c > 0) saida += '\t';
          AcrescentarCampo(saida, celulas[c]);
          celulas[c].clear();
        }
      }
      saida += '\n';
      if (saida.size() > (1 << 20)) descarregar();
    }
  };
  try {
    int32_t maior = 0;  // the highest row read so far
    excel.LerCelulas(ate, [&](int32_t l, int32_t c, std::string_view texto) {
      if (l < atual || c > colunas) return;  // never, while the reader's Recuo holds
      maior = std::max(maior, l);
      imprimirAte(int64_t{maior} - static_cast<int64_t>(recuo));
      std::vector<std::string>& celulas = pendente(l);
      if (celulas.empty()) celulas.resize(colunas);
      celulas[c - 1] = texto;
    });
    imprimirAte(int64_t{ate} + 1);
  } catch (...) {
    descarregar();  // the rows before the failure, as they were read
    throw;
  }
  descarregar();
}

}  // namespace

// conversor-caldoria planilha FILE [--aba N [--ultima-linha R]]
int ComandoPlanilha(const Argumentos& args) {
  if (args.Posicionais().empty()) throw ErroDeUso("falta a planilha");
  if (args.Posicionais().size() > 1) throw ErroDeUso("argumento inesperado: " + args.Posicionais()[1]);
  const auto aba = args.Numero("aba", 1);
  const auto ultimaLinha = args.Numero("ultima-linha", 0, workbook::kMaxLinhas);
  if (ultimaLinha && !aba) throw ErroDeUso("--ultima-linha vai com --aba");
  try {
    TDMCotrolaExcel excel;
    if (!aba) {
      excel.AbrirPlanilha(args.Posicionais()[0]);
      ListarAbas(excel);
    } else {
      excel.AbrirPlanilhaNaAba(args.Posicionais()[0], *aba);
      if (!ImprimirNumaLeitura(excel, ultimaLinha))
        ImprimirLinhas(excel, ultimaLinha ? *ultimaLinha : excel.UltimaLinha());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    Escrever(stderr, std::string(e.what()) + "\n");
    return 1;
  }
}

}  // namespace caldoria::cli
