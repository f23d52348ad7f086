// A run of a product list against the floor: the same statement texts sent through the client
// library in one transaction, with nothing else to do. Both on the embedded engine, side by side.
//
//   bench_conversao [PRODUCTS=50000] [ROUNDS=3]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../ListaProdutos.h"
#include "../SemTela.h"
#include "controller/ExecucaoConversao.h"
#include "conversion/DestinoFirebird.h"
#include "platform/firebird/Banco.h"

namespace fs = std::filesystem;
using namespace caldoria;

namespace {

// Keeps the statement texts a run sends, to send them again as the floor.
class Gravador : public DestinoSql {
 public:
  void IniciarTransacao() override { aberta_ = true; }
  void Confirmar() override { aberta_ = false; }
  void Desfazer() override { aberta_ = false; }
  bool TransacaoAberta() const override { return aberta_; }
  void Executar(std::string_view sql) override { textos.emplace_back(sql); }
  std::vector<std::string> textos;

 private:
  bool aberta_ = false;
};

std::string LerTexto(const fs::path& caminho) {
  std::ifstream arquivo(caminho);
  return {std::istreambuf_iterator<char>(arquivo), {}};
}

// A whole run of the list's first worksheet, as the command line does it; the products written.
int64_t Rodar(const fs::path& lista, DestinoSql& destino, Apresentacao& tela) {
  TabelaMemoria tabela("cdsTabelaTemp");
  TDMCotrolaExcel excel;
  excel.AbrirPlanilha(lista.string());
  excel.ObterAbas();
  const auto resultado = ExecutarRodada(excel, 1, std::nullopt, tabela, destino, tela);
  return resultado.sucesso ? resultado.produtos : -1;
}

double Segundos(std::chrono::steady_clock::time_point inicio) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int produtos = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int rodadas = argc > 2 ? std::atoi(argv[2]) : 3;
  const fs::path pasta = fs::temp_directory_path() / ("bench-conversao-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  const fs::path lista = pasta / "produtos.csv";
  EscreverLista(lista, produtos);
  const std::string esquema = LerTexto(fs::path(CALDORIA_SOURCE_DIR) / "sql" / "produto.sql");
  SemTela tela;

  std::vector<double> tempoRodada, tempoLeitura, tempoPiso;
  for (int r = 0; r < rodadas; ++r) {
    // The run: the workbook opened, staged and converted into a fresh database.
    const std::string bancoRodada = (pasta / ("rodada" + std::to_string(r) + ".fdb")).string();
    firebird::CriarBanco(bancoRodada, "SYSDBA", "", esquema);
    {
      firebird::Banco banco;
      banco.DefinirNome(bancoRodada);
      banco.Conectar();
      DestinoFirebird destino(banco);
      const auto inicio = std::chrono::steady_clock::now();
      const int64_t gravados = Rodar(lista, destino, tela);
      tempoRodada.push_back(Segundos(inicio));
      if (gravados != produtos) return 1;
    }

    // What the run costs beside the database: the same run into a destination that only keeps texts.
    Gravador gravador;
    const auto inicio = std::chrono::steady_clock::now();
    Rodar(lista, gravador, tela);
    tempoLeitura.push_back(Segundos(inicio));

    // The floor: the same texts through the client library in one transaction.
    const std::string bancoPiso = (pasta / ("piso" + std::to_string(r) + ".fdb")).string();
    firebird::CriarBanco(bancoPiso, "SYSDBA", "", esquema);
    {
      firebird::Banco banco;
      banco.DefinirNome(bancoPiso);
      banco.Conectar();
      const auto inicio = std::chrono::steady_clock::now();
      banco.IniciarTransacao();
      for (const auto& sql : gravador.textos) banco.Executar(sql);
      banco.Confirmar();
      tempoPiso.push_back(Segundos(inicio));
    }
    std::printf("round %d: run %.3f s, floor %.3f s, run without database %.3f s\n", r + 1,
                tempoRodada.back(), tempoPiso.back(), tempoLeitura.back());
  }
  const double rodada = Mediana(tempoRodada), piso = Mediana(tempoPiso), leitura = Mediana(tempoLeitura);
  std::printf("%d products, median of %d rounds:\n", produtos, rodadas);
  std::printf("  run (read, stage, build, send, commit) %.3f s  %.0f products/s\n", rodada,
              produtos / rodada);
  std::printf("  floor (send the same texts, commit)    %.3f s  %.0f products/s\n", piso, produtos / piso);
  std::printf("  run without a database                 %.3f s\n", leitura);
  std::printf("  speed of the run / speed of the floor  %.2f\n", piso / rodada);
  fs::remove_all(pasta);
  return 0;
}
