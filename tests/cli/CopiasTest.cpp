#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/Processo.h"
#include "platform/firebird/Banco.h"
#include "platform/firebird/NomeDoBanco.h"
#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"
#include "support/ServidorDeTeste.h"
#include "support/TextoDaCopia.h"

namespace caldoria::test {
namespace {

namespace fs = std::filesystem;
const std::string kLista = CALDORIA_SOURCE_DIR "/samples/produtos.csv";

#if defined(__SANITIZE_ADDRESS__)
#define CALDORIA_ENDERECOS_DO_SANITIZADOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALDORIA_ENDERECOS_DO_SANITIZADOR 1
#endif
#endif

// While it lives, the programs started may take no more than `bytes` of address space: a reader
// that grows without bound fails instead of taking the machine's memory. Under AddressSanitizer,
// whose shadow takes terabytes of addresses, there is no limit: the messages alone tell the bounds.
class MemoriaLimitada {
 public:
  explicit MemoriaLimitada(rlim_t bytes) {
    getrlimit(RLIMIT_AS, &antes_);
#ifdef CALDORIA_ENDERECOS_DO_SANITIZADOR
    bytes = antes_.rlim_cur;
#endif
    rlimit limite = antes_;
    limite.rlim_cur = bytes;
    setrlimit(RLIMIT_AS, &limite);
  }
  ~MemoriaLimitada() {
    setrlimit(RLIMIT_AS, &antes_);
  }

 private:
  rlimit antes_{};
};

// The commands of the copies, run as the program, each test with a data folder of its own.
class ComandosDeCopias : public ::testing::Test {
 protected:
  ComandosDeCopias() : dados(NovaPasta("caldoria-dados")), copias(dados + "/conversor-caldoria/copias") {}
  ~ComandosDeCopias() override { fs::remove_all(dados); }

  Saida Rodar(std::vector<std::string> palavras, std::vector<std::string> ambiente = {},
              const std::string& pasta = {}) {
    ambiente.push_back("XDG_DATA_HOME=" + dados);
    ambiente.push_back("XDG_CONFIG_HOME=" + dados + "/configuracoes");
    return Executar(palavras, ambiente, false, pasta);
  }
  // The program holds the embedded file alone while it runs.
  Saida Rodar(BancoDeTeste& banco, std::vector<std::string> palavras, std::vector<std::string> ambiente = {},
              const std::string& pasta = {}) {
    banco.Conexao().Desconectar();
    Saida saida = Rodar(std::move(palavras), std::move(ambiente), pasta);
    banco.Conexao().Conectar();
    return saida;
  }
  // The copy a run says it kept.
  static std::string CopiaDita(const Saida& saida) {
    const std::string rotulo = "Cópia dos produtos substituídos: ";
    const size_t inicio = saida.err.find(rotulo);
    if (inicio == std::string::npos) return {};
    const size_t fim = saida.err.find('\n', inicio);
    return saida.err.substr(inicio + rotulo.size(), fim - inicio - rotulo.size());
  }
  std::vector<firebird::Banco::Linha> Tabela(firebird::Banco& banco) {
    auto linhas = banco.Consultar("SELECT CODPROD, DESCRICAO, PRECO FROM PRODUTO ORDER BY CODPROD");
    banco.Confirmar();
    return linhas;
  }
  size_t Copias() const {
    return fs::exists(copias) ? std::distance(fs::directory_iterator(copias), fs::directory_iterator()) : 0;
  }

  std::string dados, copias;
};

TEST_F(ComandosDeCopias, ConverterListarERestaurar) {
  BancoDeTeste banco;
  banco.Conexao().Executar(
      "INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES ('000001', 'antigo', 9.5)");
  banco.Conexao().Confirmar();
  const auto antes = Tabela(banco.Conexao());

  const Saida convertido = Rodar(banco, {"converter", "--planilha", kLista, "--banco", banco.Caminho()});
  ASSERT_EQ(convertido.codigo, 0) << convertido.err;
  ASSERT_EQ(Copias(), 1u);
  const std::string copia = fs::directory_iterator(copias)->path().string();
  EXPECT_NE(convertido.err.find("Cópia dos produtos substituídos: " + copia), std::string::npos)
      << convertido.err;

  const Saida lista = Rodar({"copias", "--banco", banco.Caminho()});
  ASSERT_EQ(lista.codigo, 0) << lista.err;
  EXPECT_NE(lista.out.find("\t" + banco.Caminho() + "\t1\t" + copia + "\n"), std::string::npos) << lista.out;
  EXPECT_EQ(Rodar({"copias", "--banco", "/outro/banco.fdb"}).out, "");

  const Saida restaurado = Rodar(banco, {"restaurar", copia, "--banco", banco.Caminho()});
  ASSERT_EQ(restaurado.codigo, 0) << restaurado.err;
  EXPECT_EQ(restaurado.out, "Produtos restaurados: 1\n");
  EXPECT_EQ(Tabela(banco.Conexao()), antes);
  // The restore copied the twelve products it replaced: it can be undone too.
  EXPECT_EQ(Copias(), 2u);
  EXPECT_NE(Rodar({"copias"}).out.find("\t12\t"), std::string::npos);
}

// A database, or a data folder, whose name holds a TAB, CR, LF or `\` keeps each copy's record one
// line of four fields: the names are escaped as the rows of `planilha` are.
TEST_F(ComandosDeCopias, ListaEscapaOsCamposDeCadaCopia) {
  BancoDeTeste banco;
  banco.Conexao().Desconectar();
  const std::string nome = banco.Pasta() + "/loja\tcentro\\2/banco.fdb";
  fs::create_directories(fs::path(nome).parent_path());
  fs::copy_file(banco.Caminho(), nome);
  const std::string outrosDados = dados + "/dados\tcom\r\nquebras";
  const std::vector<std::string> ambiente = {"XDG_DATA_HOME=" + outrosDados};
  const Saida convertido = Rodar({"converter", "--planilha", kLista, "--banco", nome}, ambiente);
  ASSERT_EQ(convertido.codigo, 0) << convertido.err;
  const fs::path copia = fs::directory_iterator(outrosDados + "/conversor-caldoria/copias")->path();

  const Saida lista = Rodar({"copias"}, ambiente);
  ASSERT_EQ(lista.codigo, 0) << lista.err;
  ASSERT_GT(lista.out.size(), 19u) << lista.out;
  EXPECT_EQ(lista.out.substr(19), "\t" + banco.Pasta() + "/loja\\tcentro\\\\2/banco.fdb\t0\t" + dados +
                                      "/dados\\tcom\\r\\nquebras/conversor-caldoria/copias/" +
                                      copia.filename().string() + "\n");
}

TEST_F(ComandosDeCopias, SemCopiaNaoGuardaNada) {
  BancoDeTeste banco;
  const Saida saida =
      Rodar(banco, {"converter", "--planilha", kLista, "--banco", banco.Caminho(), "--sem-copia"});
  ASSERT_EQ(saida.codigo, 0) << saida.err;
  EXPECT_EQ(Copias(), 0u);
}

TEST_F(ComandosDeCopias, RestaurarOQueNaoEhCopiaFalhaSemTocarNaTabela) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES ('000001', 'fica', 1)");
  banco.Conexao().Confirmar();
  const auto antes = Tabela(banco.Conexao());
  const Saida saida = Rodar(banco, {"restaurar", kLista, "--banco", banco.Caminho()});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_EQ(saida.err, "Houve um erro ao restaurar a cópia. Motivo: \nO arquivo " + kLista +
                           " não é uma cópia de produtos do Conversor Caldoria.\n");
  EXPECT_EQ(Tabela(banco.Conexao()), antes);
  // Nothing was replaced, so nothing was kept.
  EXPECT_EQ(Copias(), 0u);
  EXPECT_EQ(Rodar({"restaurar", "--banco", banco.Caminho()}).codigo, 2);
  EXPECT_EQ(Rodar({"restaurar", kLista}).codigo, 2);
}

// A run of a scheduled job in a zone a day ahead, then one of the desktop: the desktop's copy is the
// newest, whatever its time says, and it is there.
TEST_F(ComandosDeCopias, ACopiaDeAgoraVemPrimeiroMesmoComORelogioAtrasado) {
  BancoDeTeste banco;
  const std::vector<std::string> converter = {"converter", "--planilha", kLista, "--banco", banco.Caminho()};
  ASSERT_EQ(Rodar(banco, converter, {"TZ=UTC-14"}).codigo, 0);
  const Saida desktop = Rodar(banco, converter, {"TZ=UTC+12"});
  ASSERT_EQ(desktop.codigo, 0) << desktop.err;
  const std::string copia = CopiaDita(desktop);
  EXPECT_TRUE(fs::exists(copia)) << copia;
  const Saida lista = Rodar({"copias"});
  EXPECT_NE(lista.out.find("\t12\t" + copia + "\n"), std::string::npos) << lista.out;
  const std::string primeira = lista.out.substr(0, lista.out.find('\n'));
  EXPECT_TRUE(primeira.ends_with("\t" + copia)) << lista.out;
}

// Two databases named alike in two folders have copies of their own, listed and restored by where
// the file is; a copy goes into another database only when told.
TEST_F(ComandosDeCopias, BancosDeMesmoNomeEmDiretoriosDiferentesNaoSeMisturam) {
  BancoDeTeste primeiro, segundo;
  primeiro.Conexao().Executar(
      "INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES ('000001', 'do primeiro', 1)");
  primeiro.Conexao().Confirmar();
  const auto doPrimeiroAntes = Tabela(primeiro.Conexao());
  const std::string nome = fs::path(primeiro.Caminho()).filename();
  ASSERT_EQ(nome, fs::path(segundo.Caminho()).filename());
  const std::vector<std::string> converter = {"converter", "--planilha", kLista, "--banco", nome};
  const Saida doPrimeiro = Rodar(primeiro, converter, {}, primeiro.Pasta());
  ASSERT_EQ(doPrimeiro.codigo, 0) << doPrimeiro.err;
  ASSERT_EQ(Rodar(segundo, converter, {}, segundo.Pasta()).codigo, 0);
  const std::string canonico = firebird::NomeCanonico(segundo.Caminho());
  EXPECT_NE(TextoDaCopia(CopiaDita(doPrimeiro))
                .find("-- banco: " + firebird::NomeCanonico(primeiro.Caminho()) + "\n"),
            std::string::npos);

  const Saida lista = Rodar({"copias", "--banco", nome}, {}, segundo.Pasta());
  EXPECT_EQ(std::count(lista.out.begin(), lista.out.end(), '\n'), 1) << lista.out;
  EXPECT_NE(lista.out.find("\t" + canonico + "\t"), std::string::npos) << lista.out;

  const auto antes = Tabela(segundo.Conexao());
  const std::vector<std::string> restaurar = {"restaurar", CopiaDita(doPrimeiro), "--banco", nome};
  const Saida recusada = Rodar(segundo, restaurar, {}, segundo.Pasta());
  EXPECT_EQ(recusada.codigo, 1);
  EXPECT_NE(recusada.err.find("--outro-banco"), std::string::npos) << recusada.err;
  EXPECT_EQ(Tabela(segundo.Conexao()), antes);
  EXPECT_EQ(Copias(), 2u);

  auto outro = restaurar;
  outro.push_back("--outro-banco");
  const Saida restaurada = Rodar(segundo, outro, {}, segundo.Pasta());
  EXPECT_EQ(restaurada.codigo, 0) << restaurada.err;
  EXPECT_EQ(Tabela(segundo.Conexao()), doPrimeiroAntes);
}

// The bound on the copies' total size is a setting: past it only the newest copy of each database
// stays; a value that is no size is told of, and the default holds.
TEST_F(ComandosDeCopias, OTamanhoDasCopiasVemDasConfiguracoes) {
  BancoDeTeste loja, teste;
  struct Caso {
    std::string valor;
    size_t ficam;
    bool aviso;
  };
  for (const Caso& caso : std::vector<Caso>{{"1", 2, false}, {"64K", 3, false}, {"muito", 3, true}}) {
    fs::remove_all(copias);
    fs::create_directories(dados + "/configuracoes/conversor-caldoria");
    GravarArquivo(dados + "/configuracoes/conversor-caldoria/conversor-caldoria.conf",
                  "[banco]\nusuario=SYSDBA\n\n[copias]\nguardar=true\ntamanho-maximo=" + caso.valor + "\n");
    Saida ultima;
    for (BancoDeTeste* banco : {&loja, &loja, &teste})
      ultima = Rodar(*banco, {"converter", "--planilha", kLista, "--banco", banco->Caminho()});
    EXPECT_EQ(ultima.codigo, 0) << ultima.err;
    EXPECT_EQ(Copias(), caso.ficam) << caso.valor;
    EXPECT_TRUE(fs::exists(CopiaDita(ultima))) << caso.valor;
    EXPECT_EQ(ultima.err.find("copias/tamanho-maximo") != std::string::npos, caso.aviso)
        << caso.valor << ": " << ultima.err;
  }
}

// On a server the copy names the database, never the password that opened it.
TEST_F(ComandosDeCopias, ACopiaNuncaGuardaASenha) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string nome = servidor.host + ":" + pasta + "/loja.fdb";
  CriarBanco(nome, "SYSDBA", servidor.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  const std::vector<std::string> converter = {"converter", "--planilha", kLista, "--banco", nome};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Rodar(converter, {"ISC_PASSWORD=" + servidor.senha}).codigo, 0);
  ASSERT_EQ(Copias(), 2u);
  for (const auto& copia : fs::directory_iterator(copias)) {
    const std::string texto = TextoDaCopia(copia.path().string());
    EXPECT_NE(texto.find("-- banco: " + nome + "\n"), std::string::npos);
    EXPECT_EQ(texto.find(servidor.senha), std::string::npos) << copia.path();
  }
  const Saida restaurado =
      Rodar({"restaurar", fs::directory_iterator(copias)->path().string(), "--banco", nome, "--sem-copia"},
            {"ISC_PASSWORD=" + servidor.senha});
  EXPECT_EQ(restaurado.codigo, 0) << restaurado.err;
  fs::remove_all(pasta);
}

// The reasons come to the terminal in UTF-8, accents and all.
TEST_F(ComandosDeCopias, CopiaAlteradaEhRecusadaComOMotivo) {
  BancoDeTeste banco;
  ASSERT_EQ(Rodar(banco, {"converter", "--planilha", kLista, "--banco", banco.Caminho()}).codigo, 0);
  ASSERT_EQ(Rodar(banco, {"converter", "--planilha", kLista, "--banco", banco.Caminho()}).codigo, 0);
  const auto antes = Tabela(banco.Conexao());
  std::string copia;
  for (const auto& e : fs::directory_iterator(copias))
    if (copia.empty() || e.path().string() > copia) copia = e.path().string();
  const std::string texto = TextoDaCopia(copia);
  const std::string cortada = dados + "/cortada.sql";
  GravarArquivo(cortada, texto.substr(0, texto.rfind("INSERT") + 40));
  const Saida saida = Rodar(banco, {"restaurar", cortada, "--banco", banco.Caminho(), "--sem-copia"});
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_EQ(saida.err,
            "Houve um erro ao restaurar a cópia. Motivo: \nA cópia está incompleta ou foi alterada: um "
            "produto não tem valores.\n");
  EXPECT_EQ(Tabela(banco.Conexao()), antes);
}

// The copy's file is named as the system gave its name, accents and all.
TEST_F(ComandosDeCopias, RestaurarNomeiaACopiaQueFez) {
  BancoDeTeste banco;
  const std::vector<std::string> ambiente = {"XDG_DATA_HOME=" + dados + "/padrão"};
  const std::string pasta = dados + "/padrão/conversor-caldoria/copias";
  banco.Conexao().Desconectar();
  ASSERT_EQ(Rodar({"converter", "--planilha", kLista, "--banco", banco.Caminho()}, ambiente).codigo, 0);
  const std::string copia = fs::directory_iterator(pasta)->path().string();
  const Saida saida = Rodar({"restaurar", copia, "--banco", banco.Caminho()}, ambiente);
  banco.Conexao().Conectar();
  ASSERT_EQ(saida.codigo, 0) << saida.err;
  std::string nova;
  for (const auto& e : fs::directory_iterator(pasta))
    if (e.path().string() != copia) nova = e.path().string();
  EXPECT_EQ(saida.err, "Cópia dos produtos substituídos: " + nova + "\n");
}

// Whatever the file, restaurar reads a bounded line at a time: a device that never ends, a file of
// gigabytes with no line end, a statement that never ends are refused, the table as it was.
TEST_F(ComandosDeCopias, RestaurarLeCadaLinhaComLimite) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO, PRECO) VALUES ('000001', 'fica', 1)");
  banco.Conexao().Confirmar();
  const auto antes = Tabela(banco.Conexao());
  const std::string cabecalho =
      "-- Conversor Caldoria: c\xF3pia dos produtos\n-- banco: loja.fdb\n-- data: 2026-01-02 03:04:05\n"
      "-- produtos: 1\nSET SQL DIALECT 1;\nDELETE FROM PRODUTO;\nINSERT INTO PRODUTO (CODPROD) VALUES ('";
  // Gigabytes of zeros that take no room on the disk, in the head and in a product.
  const std::string zeros = dados + "/zeros.sql", depois = dados + "/depois.sql";
  GravarArquivo(depois, cabecalho);
  for (const std::string& arquivo : {zeros, depois}) {
    std::ofstream(arquivo, std::ios::binary | std::ios::app).flush();
    fs::resize_file(arquivo, 4ull << 30);
  }
  // A product of a hundred megabytes, in a compressed copy of one (whose checksum it never reaches).
  const std::string longa = dados + "/longa.sql.gz";
  {
    gzFile gz = gzopen(longa.c_str(), "wb1");
    std::string comSoma = cabecalho;
    comSoma.insert(comSoma.find("SET SQL"), "-- soma: 00000000\n");
    gzwrite(gz, comSoma.data(), static_cast<unsigned>(comSoma.size()));
    const std::string letras(1 << 20, 'a');
    for (int i = 0; i < 100; ++i) gzwrite(gz, letras.data(), static_cast<unsigned>(letras.size()));
    gzclose(gz);
  }
  const std::string motivo = "Houve um erro ao restaurar a cópia. Motivo: \n";
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"/dev/zero", "O arquivo /dev/zero não é uma cópia de produtos do Conversor Caldoria."},
      {dados + "/nenhuma.sql.gz",
       "O arquivo " + dados +
           "/nenhuma.sql.gz não existe. Confira o nome da cópia (conversor-caldoria "
           "copias lista as cópias guardadas)."},
      {zeros, "O arquivo " + zeros + " não é uma cópia de produtos do Conversor Caldoria."},
      {depois, "A cópia está incompleta ou foi alterada: há um caractere que uma cópia não tem."},
      {longa, "A cópia está incompleta ou foi alterada: um comando passa de 64 MB."},
  };
  for (const auto& [arquivo, esperado] : casos) {
    Saida saida;
    {
      MemoriaLimitada memoria(1ull << 30);
      saida =
          Rodar(banco, {"restaurar", arquivo, "--banco", banco.Caminho(), "--sem-copia", "--outro-banco"});
    }
    EXPECT_EQ(saida.codigo, 1) << arquivo;
    EXPECT_EQ(saida.err, motivo + esperado + "\n") << arquivo;
    EXPECT_EQ(Tabela(banco.Conexao()), antes) << arquivo;
  }
}

// While it lives, the programs started take no file past `bytes`, as on a disk that is full: a write
// beyond fails (EFBIG, the signal ignored) and the file keeps what came before.
class DiscoCheio {
 public:
  explicit DiscoCheio(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &antes_);
    sinal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = antes_;
    limite.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limite);
  }
  ~DiscoCheio() {
    setrlimit(RLIMIT_FSIZE, &antes_);
    std::signal(SIGXFSZ, sinal_);
  }

 private:
  rlimit antes_{};
  void (*sinal_)(int);
};

// The products are copied beside the run, so the copy can fail after the deletion has begun: the run
// fails then, rolled back, and leaves no file. On the server, whose files the limit does not reach.
TEST_F(ComandosDeCopias, CopiaQueNaoCabeNoDiscoDesfazARodada) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const std::string pasta = servidor.NovaPasta();
  const std::string nome = servidor.host + ":" + pasta + "/loja.fdb";
  CriarBanco(nome, "SYSDBA", servidor.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  firebird::Banco banco;
  banco.DefinirNome(nome);
  banco.DefinirSenha(servidor.senha);
  banco.Conectar();
  // Descriptions no compression folds: the copy of 5000 takes several times the limit.
  uint64_t semente = 1;
  for (int i = 1; i <= 5000; ++i) {
    char codigo[8];
    std::snprintf(codigo, sizeof codigo, "%06d", i);
    std::string descricao;
    for (int c = 0; c < 50; ++c) {
      semente = semente * 6364136223846793005ull + 1442695040888963407ull;
      descricao += static_cast<char>('A' + (semente >> 59));
    }
    banco.ExecutarExato("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES (?, ?)",
                        std::vector<std::optional<std::string>>{codigo, descricao});
  }
  banco.Confirmar();
  const auto antes = Tabela(banco);

  Saida saida;
  {
    DiscoCheio disco(64 * 1024);
    saida = Rodar({"converter", "--planilha", kLista, "--banco", nome}, {"ISC_PASSWORD=" + servidor.senha});
  }
  EXPECT_EQ(saida.codigo, 1);
  EXPECT_NE(saida.err.find("Não foi possível gravar a cópia dos produtos; nenhum produto foi apagado. Não há "
                           "espaço no disco da pasta de cópias " +
                           copias + ". Libere espaço nesse disco, ou desligue as cópias"),
            std::string::npos)
      << saida.err;
  EXPECT_TRUE(saida.err.ends_with(".\nFile too large\n")) << saida.err;
  EXPECT_EQ(Tabela(banco), antes);
  EXPECT_EQ(Copias(), 0u);
  banco.Desconectar();
  fs::remove_all(pasta);
}

}  // namespace
}  // namespace caldoria::test
