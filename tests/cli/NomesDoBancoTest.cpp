#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "cli/Processo.h"
#include "platform/firebird/Banco.h"
#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"
#include "support/ServidorDeTeste.h"

extern char** environ;

namespace caldoria::test {
namespace {

namespace fs = std::filesystem;
const std::string kLista = CALDORIA_SOURCE_DIR "/samples/produtos.csv";
const std::string kErro = "Houve um erro ao realizar a conversão. Motivo: \n";

size_t Produtos(firebird::Banco& banco) {
  const size_t produtos = banco.Consultar("SELECT CODPROD FROM PRODUTO").size();
  banco.Confirmar();
  return produtos;
}

// The database file goes by another name while the program runs, and comes back to its own after:
// the test's own connection never needs the other name.
Saida ConverterComONome(BancoDeTeste& banco, const std::string& nome, std::vector<std::string> mais = {},
                        const std::vector<std::string>& ambiente = {}) {
  banco.Conexao().Desconectar();
  fs::rename(banco.Caminho(), nome);
  std::vector<std::string> palavras = {"converter", "--planilha", kLista, "--banco", nome};
  palavras.insert(palavras.end(), mais.begin(), mais.end());
  Saida saida = Executar(palavras, ambiente);
  fs::rename(nome, banco.Caminho());
  banco.Conexao().Conectar();
  return saida;
}

// The pt_BR desktop's folder, under whatever locale the environment names, generated or not: the
// program opens every name the window opens.
TEST(NomesDoBanco, PastaComAcentosAbreSobQualquerLocale) {
  BancoDeTeste banco;
  const std::string pasta = banco.Pasta() + "/Área de Trabalho";
  fs::create_directory(pasta);
  for (const std::vector<std::string>& ambiente :
       {std::vector<std::string>{"LC_ALL=C"}, {"LC_ALL=pt_BR.UTF-8"}, {"LC_ALL=", "LANG=", "LC_CTYPE="}}) {
    SCOPED_TRACE(ambiente[0]);
    const Saida saida = ConverterComONome(banco, pasta + "/lojão.fdb", {"--sem-copia"}, ambiente);
    EXPECT_EQ(saida.codigo, 0) << saida.err;
    EXPECT_EQ(saida.out, "Conversão concluída com sucesso!\nProdutos gravados: 12\n");
    EXPECT_EQ(Produtos(banco.Conexao()), 12u);
  }
}

// Links that lead to each other and never to a file: a message, not a crash inside the client library.
TEST(NomesDoBanco, LacoDeLinksTemMensagem) {
  const std::string pasta = NovaPasta("caldoria-laco");
  fs::create_symlink("b", pasta + "/a");
  fs::create_symlink("a", pasta + "/b");
  for (const std::string& nome : {pasta + "/a", pasta + "/b/loja.fdb"}) {
    SCOPED_TRACE(nome);
    const Saida saida = Executar({"converter", "--planilha", kLista, "--banco", nome});
    EXPECT_EQ(saida.codigo, 1) << saida.err;
    EXPECT_EQ(saida.err, kErro + "O caminho '" + nome +
                             "' dá voltas em links simbólicos e não chega a arquivo nenhum. Confira os links "
                             "desse caminho.\nToo many levels of symbolic links\n");
  }
  fs::remove_all(pasta);
}

// A path from the root is a local file, whatever colons it holds: never a host to look for. Firebird
// 3 opens no such file (its engine, too, reads what comes before the colon as a host), so the
// operator is told so, and the file is as it was.
TEST(NomesDoBanco, CaminhoComDoisPontosNuncaVaiAUmServidor) {
  BancoDeTeste banco;
  banco.Conexao().Executar("INSERT INTO PRODUTO (CODPROD, DESCRICAO) VALUES ('900000', 'antigo')");
  banco.Conexao().Confirmar();
  for (const std::string& nome : {banco.Pasta() + "/loja:b.fdb", banco.Pasta() + "/localhost:3050"}) {
    SCOPED_TRACE(nome);
    const Saida saida = ConverterComONome(banco, nome);
    EXPECT_EQ(saida.codigo, 1) << saida.err;
    EXPECT_EQ(saida.err, kErro + "O Firebird não abre um banco de dados local com ':' no caminho ('" + nome +
                             "'): lê o que vem antes como o nome de um servidor. Renomeie o arquivo ou a "
                             "pasta sem ':'.\n");
    EXPECT_EQ(Produtos(banco.Conexao()), 1u);
  }
}

// Runs a script with Firebird's own tool on the server as SYSDBA, the password passed in its
// environment, never on its command line; whether every statement went through.
bool ComIsql(const ServidorDeTeste& servidor, const std::string& script,
             const std::vector<std::string>& banco) {
  std::vector<std::string> argumentos = {"isql-fb", "-q", "-bail", "-i", script};
  argumentos.insert(argumentos.end(), banco.begin(), banco.end());
  std::vector<std::string> ambiente = {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + servidor.senha};
  for (char** e = environ; *e; ++e) ambiente.emplace_back(*e);  // the first of a name wins
  std::vector<char*> argv, envp;
  for (auto& a : argumentos) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : ambiente) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  const bool iniciou = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&acoes);
  int estado = 0;
  return iniciou && waitpid(pid, &estado, 0) == pid && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// A user of the server's own whose name has accents, made in the server's security database for the
// test and dropped when it ends. A name in quotes needs SQL dialect 3, which a dialect 1 database
// refuses for such statements: they go through a database of dialect 3 of their own in `pasta`.
class UsuarioNoServidor {
 public:
  UsuarioNoServidor(const ServidorDeTeste& servidor, const std::string& pasta, std::string nome)
      : servidor_(servidor), pasta_(pasta), nome_(std::move(nome)) {
    criado_ =
        Rodar("SET SQL DIALECT 3;\nCREATE DATABASE '" + servidor_.Prefixo() + pasta_ + "/usuarios.fdb';\n" +
              "CREATE USER \"" + nome_ + "\" PASSWORD '" + kSenha + "';\nCOMMIT;\n");
  }
  ~UsuarioNoServidor() {
    if (criado_ &&
        !Rodar("DROP USER \"" + nome_ + "\";\nCOMMIT;\n", servidor_.Prefixo() + pasta_ + "/usuarios.fdb"))
      ADD_FAILURE() << "o usuário " << nome_ << " ficou no servidor";
  }
  bool Criado() const { return criado_; }
  static constexpr const char* kSenha = "senha-do-joao";

 private:
  bool Rodar(const std::string& sql, const std::string& banco = "") {
    const std::string script = pasta_ + "/usuario.sql";
    GravarArquivo(script, sql);
    const bool foi =
        ComIsql(servidor_, script, banco.empty() ? std::vector<std::string>{} : std::vector{banco});
    fs::remove(script);
    return foi;
  }

  const ServidorDeTeste& servidor_;
  std::string pasta_, nome_;
  bool criado_ = false;
};

TEST(NomesDoBanco, UsuarioComAcentosNoServidor) {
  CALDORIA_EXIGIR_SERVIDOR(servidor);
  const struct Pasta {
    std::string caminho;
    ~Pasta() {
      std::error_code ignorado;
      fs::remove_all(caminho, ignorado);
    }
  } pasta{servidor.NovaPasta()};
  const std::string nome = servidor.Prefixo() + pasta.caminho + "/loja.fdb";
  CriarBanco(nome, "SYSDBA", servidor.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
  // The server's own connections may share the file with the program's.
  firebird::Banco administrador;
  administrador.DefinirNome(nome);
  administrador.DefinirSenha(servidor.senha);
  administrador.Conectar();
  administrador.Executar("GRANT ALL ON PRODUTO TO PUBLIC");
  administrador.Confirmar();
  const std::string usuario = "João_" + std::to_string(getpid());
  {
    UsuarioNoServidor joao(servidor, pasta.caminho, usuario);
    ASSERT_TRUE(joao.Criado());
    const Saida saida =
        Executar({"converter", "--planilha", kLista, "--banco", nome, "--usuario", usuario, "--sem-copia"},
                 {"ISC_PASSWORD=" + std::string(UsuarioNoServidor::kSenha), "LC_ALL=C"});
    EXPECT_EQ(saida.codigo, 0) << saida.err;
    EXPECT_EQ(saida.out, "Conversão concluída com sucesso!\nProdutos gravados: 12\n");
  }
  EXPECT_EQ(Produtos(administrador), 12u);
  administrador.Desconectar();
}

}  // namespace
}  // namespace caldoria::test
