/*
 * Runs the program as a child process and gathers its exit code and what it printed. The child
 * writes standard output and standard error to two files in a fresh temporary folder, so long
 * output cannot fill a pipe and stall it while the parent waits. Once it has ended, the files are
 * read whole and removed together with the folder.
 */
#include "cli/Processo.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace caldoria::test {

// A file that cannot be opened gives an empty string, just like an empty file.
std::string LerArquivo(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  std::ostringstream bytes;
  bytes << arquivo.rdbuf();
  return bytes.str();
}

void GravarArquivo(const std::string& caminho, const std::string& bytes) {
  std::ofstream(caminho, std::ios::binary | std::ios::trunc) << bytes;
}

Saida Executar(const std::vector<std::string>& palavras, const std::vector<std::string>& ambiente,
               bool saidaFechada, const std::string& pastaDeTrabalho) {
  char modelo[] = "/tmp/caldoria-saida-XXXXXX";
  const std::string pasta = mkdtemp(modelo);
  const std::string out = pasta + "/out", err = pasta + "/err";

  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
  int cano[2] = {-1, -1};
  if (saidaFechada) {
    // The reading end goes before the program starts: its first write meets a pipe without a reader.
    if (pipe(cano) != 0) throw std::runtime_error("pipe falhou");
    close(cano[0]);
    posix_spawn_file_actions_adddup2(&acoes, cano[1], 1);
    posix_spawn_file_actions_addclose(&acoes, cano[1]);
  } else {
    posix_spawn_file_actions_addopen(&acoes, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&acoes, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!pastaDeTrabalho.empty()) posix_spawn_file_actions_addchdir_np(&acoes, pastaDeTrabalho.c_str());

  std::vector<std::string> argumentos = {CALDORIA_EXECUTAVEL};
  argumentos.insert(argumentos.end(), palavras.begin(), palavras.end());
  std::vector<char*> argv;
  // The pointers lead into the strings, so the vector must not change from here until the spawn.
  for (auto& a : argumentos) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> variaveis = ambiente;  // the first of a name wins
  for (char** e = environ; *e; ++e) variaveis.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& v : variaveis) envp.push_back(v.data());
  envp.push_back(nullptr);

  pid_t pid;
  if (posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("posix_spawn falhou");
  posix_spawn_file_actions_destroy(&acoes);
  if (cano[1] >= 0) close(cano[1]);
  int estado = 0;
  waitpid(pid, &estado, 0);

  Saida saida;
  // A child ended by a signal gets 128 plus the signal's number, as in a shell: signal 11 gives
  // 139.
  saida.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  // With the output closed this file was not made, and the text stays empty.
  saida.out = LerArquivo(out);
  saida.err = LerArquivo(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  // rmdir takes only an empty folder, hence the files first.
  rmdir(pasta.c_str());
  return saida;
}

}  // namespace caldoria::test
