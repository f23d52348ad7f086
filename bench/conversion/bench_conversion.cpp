// A run of a product list against its floor: the same rows sent through one prepared INSERT with
// their values as parameters, in one transaction, with nothing else to do. Beside them, for the
// record, the old floor: each row's INSERT as a statement text with literals, compiled one by one.
// The runs go through the controller, as the command line's do (connected first, then the list
// opened and converted), so whatever the program decides for a database it decides here too.
//
//   bench_conversion [PRODUCTS=50000] [ROUNDS=3] [--servidor HOST] [--sem-literais] [--so-rodada] [--copia]
//                   [--confirmar]
//
// --servidor HOST  the databases on a server ("HOST:path"), the password from ISC_PASSWORD
// --sem-literais   leaves the old floor out (it keeps every statement text in memory)
// --so-rodada      only the run, once, then the process's peak memory: what a run takes
// --confirmar      the runs ask for a confirmation, answered yes: the summary the window shows is built
// --copia         what keeping the replaced products adds to a run over as many, and their restore

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../Gravador.h"
#include "../ListaProdutos.h"
#include "../SaidaDesviada.h"
#include "../SemTela.h"
#include "backup/CopiaDeProdutos.h"
#include "cli/LinhaDeComando.h"
#include "controller/Controlador.h"
#include "controller/ExecucaoConversao.h"
#include "platform/firebird/Banco.h"
#include "support/CriarBanco.h"

namespace fs = std::filesystem;
using namespace caldoria;

namespace {

std::string LerTexto(const fs::path& caminho) {
  std::ifstream arquivo(caminho);
  return {std::istreambuf_iterator<char>(arquivo), {}};
}

// A whole run of the list's first worksheet, as the command line makes it once connected: the list
// opened, its sheet staged and converted; the products written.
int64_t Rodar(const fs::path& lista, Controlador& controlador) {
  controlador.ListarPlanilhas(lista.string());
  const auto resultado = controlador.Converter(1, std::nullopt);
  return resultado.sucesso ? resultado.produtos : -1;
}

double Segundos(std::chrono::steady_clock::time_point inicio) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Opcoes {
  int produtos = 50000, rodadas = 3;
  std::string servidor, senha;
  bool literais = true, soRodada = false, copia = false, confirmar = false;
};

// A fresh database, on the engine or the server the options name; its name.
std::string NovoBanco(const Opcoes& opcoes, const fs::path& arquivo, const std::string& esquema) {
  const std::string nome =
      opcoes.servidor.empty() ? arquivo.string() : opcoes.servidor + ":" + arquivo.string();
  test::CriarBanco(nome, "SYSDBA", opcoes.senha, esquema);
  return nome;
}

// A fresh database and a connection of the floor's own to it.
class BancoNovo {
 public:
  BancoNovo(const Opcoes& opcoes, const fs::path& arquivo, const std::string& esquema) {
    banco_.DefinirNome(NovoBanco(opcoes, arquivo, esquema));
    if (!opcoes.senha.empty()) banco_.DefinirSenha(opcoes.senha);
    banco_.Conectar();
  }
  firebird::Banco* operator->() { return &banco_; }

 private:
  firebird::Banco banco_;
};

// The controller of a run, connected to a fresh database as the command line connects it, keeping no
// copies unless told.
class ControladorNovo {
 public:
  ControladorNovo(const Opcoes& opcoes, const fs::path& arquivo, const std::string& esquema,
                  Apresentacao& tela)
      : nome(NovoBanco(opcoes, arquivo, esquema)), controlador_(tela) {
    controlador_.GuardarCopias(false);
    // As the window asks: the summary is built and the operator says yes at once.
    if (opcoes.confirmar) controlador_.DefinirConfirmacao([](const ResumoDaConversao&) { return true; });
    if (!opcoes.senha.empty()) controlador_.dbVentora().DefinirSenha(opcoes.senha);
    controlador_.AbrirBanco(nome);
  }
  Controlador& operator*() { return controlador_; }
  Controlador* operator->() { return &controlador_; }

  const std::string nome;

 private:
  Controlador controlador_;
};

// Every timed step starts from the same state: the old versions the last one left collected (otherwise
// the next scan of the table collects them, on whichever connection reads first), and every file
// written so far on the disk. Twice, with a pause, so that what was left to the engine's background
// collector is done as well.
void Assentar(firebird::Banco& banco) {
  for (int i = 0; i < 2; ++i) {
    banco.Consultar("SELECT COUNT(*) FROM PRODUTO");
    banco.Confirmar();
    ::sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

// What keeping the replaced products costs: runs over a table that already holds the list, without and
// with the copy, one after the other, and the restore of the copy.
int MedirCopia(const Opcoes& opcoes, const fs::path& lista, const fs::path& arquivo,
               const std::string& esquema, const fs::path& diretorioDeCopias, Apresentacao& tela) {
  ControladorNovo controlador(opcoes, arquivo, esquema, tela);
  firebird::Banco& banco = controlador->dbVentora();
  if (Rodar(lista, *controlador) != opcoes.produtos) return 1;
  std::vector<double> sem, com, restauracao;
  for (int r = 0; r < opcoes.rodadas; ++r) {
    controlador->DefinirDiretorioDeCopias(std::nullopt);
    Assentar(banco);
    auto inicio = std::chrono::steady_clock::now();
    Rodar(lista, *controlador);
    sem.push_back(Segundos(inicio));

    // As the window and the command line do: the copy made beside the run, kept once it commits.
    controlador->DefinirDiretorioDeCopias(diretorioDeCopias);
    Assentar(banco);
    inicio = std::chrono::steady_clock::now();
    Rodar(lista, *controlador);
    com.push_back(Segundos(inicio));
    const fs::path copia = controlador->UltimaCopia().value_or(fs::path());
    if (copia.empty()) return 1;

    // The copy alone, in a transaction of its own, for what it would add made before the deletion.
    double tempoCopia = 0;
    {
      CopiaDeProdutos sozinha(diretorioDeCopias);
      Assentar(banco);
      const auto comeco = std::chrono::steady_clock::now();
      sozinha.Gravar(banco);
      tempoCopia = Segundos(comeco);
      banco.Desfazer();
    }

    // The restore as the command line makes it, on a connection of its own, keeping no copy itself.
    Assentar(banco);
    const fs::path saida = diretorioDeCopias / "restaurar.txt";
    inicio = std::chrono::steady_clock::now();
    const int codigo = ComSaidaEm(saida, saida, [&] {
      return cli::ExecutarLinhaDeComando(
          {"restaurar", copia.string(), "--banco", controlador.nome, "--sem-copia"}, nullptr);
    });
    restauracao.push_back(Segundos(inicio));
    if (codigo != 0) {
      std::fprintf(stderr, "restaurar: exit %d\n%s", codigo, LerTexto(saida).c_str());
      return 1;
    }
    std::printf(
        "round %d: run %.3f s, run with copy %.3f s (the copy alone %.3f s), restore %.3f s, copy %.1f MB\n",
        r + 1, sem.back(), com.back(), tempoCopia, restauracao.back(), fs::file_size(copia) / 1e6);
  }
  // The machine's speed drifts over seconds, so each round's two runs, made one after the other, are
  // compared with each other too.
  std::vector<double> acrescimos;
  for (size_t i = 0; i < sem.size(); ++i) acrescimos.push_back((com[i] / sem[i] - 1) * 100);
  const double s = Mediana(sem), c = Mediana(com);
  std::printf("%d products over as many, median of %d rounds:\n", opcoes.produtos, opcoes.rodadas);
  std::printf(
      "  run without the copy   %.3f s\n  run with the copy      %.3f s  (%+.1f%%; round by round %+.1f%%)\n"
      "  restore of the copy    %.3f s\n",
      s, c, (c / s - 1) * 100, Mediana(acrescimos), Mediana(restauracao));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Opcoes opcoes;
  std::vector<std::string> posicionais;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--servidor" && i + 1 < argc)
      opcoes.servidor = argv[++i];
    else if (a == "--sem-literais")
      opcoes.literais = false;
    else if (a == "--so-rodada")
      opcoes.soRodada = true;
    else if (a == "--copia")
      opcoes.copia = true;
    else if (a == "--confirmar")
      opcoes.confirmar = true;
    else
      posicionais.push_back(a);
  }
  if (posicionais.size() > 0) opcoes.produtos = std::atoi(posicionais[0].c_str());
  if (posicionais.size() > 1) opcoes.rodadas = std::atoi(posicionais[1].c_str());
  if (const char* senha = std::getenv("ISC_PASSWORD")) opcoes.senha = senha;

  const fs::path pasta = fs::temp_directory_path() / ("bench-conversao-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  chmod(pasta.c_str(), 0777);  // a server writes its databases here as its own user
  const fs::path lista = pasta / "produtos.csv";
  EscreverLista(lista, opcoes.produtos);
  const std::string esquema = LerTexto(fs::path(CALDORIA_SOURCE_DIR) / "sql" / "produto.sql");
  SemTela tela;
  const auto banco = [&](const std::string& nome) { return pasta / (nome + ".fdb"); };

  if (opcoes.soRodada) {
    ControladorNovo controlador(opcoes, banco("rodada"), esquema, tela);
    const auto inicio = std::chrono::steady_clock::now();
    const int64_t gravados = Rodar(lista, *controlador);
    const double tempo = Segundos(inicio);
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("%d products: run %.3f s, peak memory of the process %.1f MB\n", opcoes.produtos, tempo,
                uso.ru_maxrss / 1024.0);
    fs::remove_all(pasta);
    return gravados == opcoes.produtos ? 0 : 1;
  }

  if (opcoes.copia) return MedirCopia(opcoes, lista, banco("copia"), esquema, pasta / "copias", tela);

  std::vector<double> tempoRodada, tempoLeitura, tempoPiso, tempoSelecao, tempoLiterais;
  // The engine's own floor copies the rows from a twin of PRODUTO that holds them already: its table
  // and key, and its INSERT (whose columns are named with the table's name).
  const auto gemea = [](std::string texto, const std::string& de, const std::string& para) {
    for (size_t p = 0; (p = texto.find(de, p)) != std::string::npos; p += para.size())
      texto.replace(p, de.size(), para);
    return texto;
  };
  for (int r = 0; r < opcoes.rodadas; ++r) {
    const std::string n = std::to_string(r);
    // The run: the workbook opened, staged and converted into a fresh database.
    {
      ControladorNovo controlador(opcoes, banco("rodada" + n), esquema, tela);
      const auto inicio = std::chrono::steady_clock::now();
      const int64_t gravados = Rodar(lista, *controlador);
      tempoRodada.push_back(Segundos(inicio));
      if (gravados != opcoes.produtos) return 1;
    }

    // What the run costs beside the database: the same run writing its statements to a script (--sql).
    {
      Controlador controlador(tela);
      controlador.GuardarCopias(false);
      controlador.GravarEmScript((pasta / "rodada.sql").string());
      const auto inicio = std::chrono::steady_clock::now();
      const int64_t gravados = Rodar(lista, controlador);
      tempoLeitura.push_back(Segundos(inicio));
      if (gravados != opcoes.produtos) return 1;
      fs::remove(pasta / "rodada.sql");
    }

    Gravador gravador(true);
    Gravar(lista, gravador, tela);

    // The floor: the same rows through the prepared statement in one transaction.
    {
      BancoNovo piso(opcoes, banco("piso" + n), esquema);
      std::vector<std::string> valores;
      const auto inicio = std::chrono::steady_clock::now();
      piso->IniciarTransacao();
      for (size_t i = 0; i < gravador.inicioLinha.size(); ++i) {
        gravador.Valores(i, valores);
        piso->ExecutarComParametros(gravador.comando, valores);
      }
      piso->Confirmar();
      tempoPiso.push_back(Segundos(inicio));
    }

    // The engine's own floor: the same rows, already typed in a table of their own, copied by one
    // INSERT ... SELECT.
    {
      BancoNovo selecao(
          opcoes, banco("selecao" + n),
          esquema + ";\n" +
              gemea(gemea(esquema, "TABLE PRODUTO", "TABLE ORIGEM"), "PK_PRODUTO", "PK_ORIGEM"));
      const std::string origem =
          gemea(gemea(gemea(gemea(gravador.comando, "Into Produto", "Into ORIGEM"), " Produto.", " ORIGEM."),
                      " produto.", " ORIGEM."),
                " PRODUTO.", " ORIGEM.");
      std::vector<std::string> valores;
      selecao->IniciarTransacao();
      for (size_t i = 0; i < gravador.inicioLinha.size(); ++i) {
        gravador.Valores(i, valores);
        selecao->ExecutarComParametros(origem, valores);
      }
      selecao->Confirmar();
      const auto inicio = std::chrono::steady_clock::now();
      selecao->Executar("INSERT INTO PRODUTO SELECT * FROM ORIGEM");
      selecao->Confirmar();
      tempoSelecao.push_back(Segundos(inicio));
    }

    // The old floor: each row's statement text with its literals.
    if (opcoes.literais) {
      Gravador textos(false);
      Gravar(lista, textos, tela);
      BancoNovo literal(opcoes, banco("literal" + n), esquema);
      const auto inicio = std::chrono::steady_clock::now();
      literal->IniciarTransacao();
      for (const auto& sql : textos.textos) literal->Executar(sql);
      literal->Confirmar();
      tempoLiterais.push_back(Segundos(inicio));
    }
    std::printf("round %d: run %.3f s, floor %.3f s, INSERT ... SELECT %.3f s, run into a script %.3f s",
                r + 1, tempoRodada.back(), tempoPiso.back(), tempoSelecao.back(), tempoLeitura.back());
    if (opcoes.literais) std::printf(", old floor (literals) %.3f s", tempoLiterais.back());
    std::printf("\n");
    for (const char* nome : {"rodada", "piso", "selecao", "literal"}) fs::remove(banco(nome + n));
  }
  const double rodada = Mediana(tempoRodada), piso = Mediana(tempoPiso), leitura = Mediana(tempoLeitura);
  std::printf("%d products%s, median of %d rounds:\n", opcoes.produtos,
              opcoes.servidor.empty() ? " (embedded engine)" : (" (server " + opcoes.servidor + ")").c_str(),
              opcoes.rodadas);
  std::printf("  run (read, stage, build, send, commit)      %.3f s  %.0f products/s\n", rodada,
              opcoes.produtos / rodada);
  std::printf("  floor (one prepared INSERT, parameters)     %.3f s  %.0f products/s\n", piso,
              opcoes.produtos / piso);
  const double selecao = Mediana(tempoSelecao);
  std::printf("  the engine's INSERT ... SELECT of the rows  %.3f s  %.0f products/s\n", selecao,
              opcoes.produtos / selecao);
  std::printf("  run into a script (--sql), no database       %.3f s\n", leitura);
  std::printf("  speed of the run / speed of the floor       %.2f\n", piso / rodada);
  std::printf("  speed of the run / speed of INSERT ... SELECT %.2f\n", selecao / rodada);
  if (opcoes.literais) {
    const double literais = Mediana(tempoLiterais);
    std::printf("  old floor (one statement text per product) %.3f s  %.0f products/s\n", literais,
                opcoes.produtos / literais);
    std::printf("  speed of the run / speed of the old floor   %.2f\n", literais / rodada);
  }
  fs::remove_all(pasta);
  return 0;
}
