#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

// Runs a command's function in this process with its standard output and error going to the files
// `saida` and `erros` (one file when both name it), as when the command is scripted; what it returns.
template <typename Comando>
int ComSaidaEm(const std::filesystem::path& saida, const std::filesystem::path& erros, Comando&& comando) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int stdoutAntes = ::dup(STDOUT_FILENO), stderrAntes = ::dup(STDERR_FILENO);
  const int fdSaida = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int fdErros =
      saida == erros ? ::dup(fdSaida) : ::open(erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fdSaida, STDOUT_FILENO);
  ::dup2(fdErros, STDERR_FILENO);
  const int codigo = comando();
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(stdoutAntes, STDOUT_FILENO);
  ::dup2(stderrAntes, STDERR_FILENO);
  for (const int fd : {stdoutAntes, stderrAntes, fdSaida, fdErros}) ::close(fd);
  return codigo;
}
