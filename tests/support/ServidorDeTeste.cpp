/*
 * Finds a Firebird server for the tests and gives a test database a folder that is deleted with
 * it. Encontrar first probes the port over TCP, then reads the SYSDBA password from a file; it
 * does not log in, so a wrong password shows only later. BancoNoServidor creates its database
 * through the server but makes and removes the folder through the local file system, so both must
 * see the same path.
 */
#include "support/ServidorDeTeste.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/BancoDeTeste.h"
#include "support/CriarBanco.h"

namespace caldoria::test {

namespace {

// A variable set to an empty string counts as unset.
std::string Ambiente(const char* nome, const std::string& padrao) {
  const char* valor = std::getenv(nome);
  return valor != nullptr && *valor != '\0' ? valor : padrao;
}

// Whether something accepts TCP connections at "host" or "host/port", Firebird's own spelling, where
// an IPv6 address stands in brackets ("[::1]/3051").
bool Escutando(const std::string& host) {
  const size_t barra = host.find('/');
  std::string nome = host.substr(0, barra);
  // getaddrinfo takes an IPv6 address without its brackets.
  if (nome.size() > 2 && nome.front() == '[' && nome.back() == ']') nome = nome.substr(1, nome.size() - 2);
  const std::string porta = barra == std::string::npos ? "3050" : host.substr(barra + 1);
  addrinfo pedido{};
  pedido.ai_socktype = SOCK_STREAM;
  addrinfo* enderecos = nullptr;
  if (getaddrinfo(nome.c_str(), porta.c_str(), &pedido, &enderecos) != 0) return false;
  bool aceitou = false;
  for (addrinfo* a = enderecos; a != nullptr && !aceitou; a = a->ai_next) {
    const int soquete = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (soquete < 0) continue;
    aceitou = connect(soquete, a->ai_addr, a->ai_addrlen) == 0;
    close(soquete);
  }
  freeaddrinfo(enderecos);
  return aceitou;
}

// ISC_PASSWORD=... (quoted or not) in a file written the way the Debian package writes its own.
std::optional<std::string> SenhaDoArquivo(const std::string& caminho) {
  std::ifstream arquivo(caminho);
  const std::string chave = "ISC_PASSWORD=";
  for (std::string linha; std::getline(arquivo, linha);) {
    if (linha.rfind(chave, 0) != 0) continue;
    std::string senha = linha.substr(chave.size());
    // The size check keeps a lone quote from passing as both ends of a pair.
    if (senha.size() >= 2 && (senha.front() == '"' || senha.front() == '\'') && senha.back() == senha.front())
      senha = senha.substr(1, senha.size() - 2);
    if (!senha.empty()) return senha;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ServidorDeTeste> ServidorDeTeste::Encontrar(std::string* motivo) {
  std::string ignorado;
  if (motivo == nullptr) motivo = &ignorado;
  const std::string host = Ambiente("CALDORIA_FB_SERVIDOR", "localhost");
  if (!Escutando(host)) {
    *motivo = "nada escuta em " + host;
    return std::nullopt;
  }
  const std::string arquivo = Ambiente("CALDORIA_FB_SENHA_ARQUIVO", "/etc/firebird/3.0/SYSDBA.password");
  const std::optional<std::string> senha = SenhaDoArquivo(arquivo);
  if (!senha) {
    *motivo = "sem a senha do SYSDBA em " + arquivo;
    return std::nullopt;
  }
  return ServidorDeTeste{host, *senha};
}

std::string ServidorDeTeste::NovaPasta() const {
  const std::string pasta = test::NovaPasta("caldoria-servidor", Ambiente("CALDORIA_FB_PASTA", "/tmp"));
  chmod(pasta.c_str(), 0777);  // the server writes here as its own user
  return pasta;
}

// Members initialize in declaration order, pasta_, caminho_, nome_, and each builds on the one
// before, so that order must stay.
BancoNoServidor::BancoNoServidor(const ServidorDeTeste& servidor, const std::string& arquivo)
    : pasta_(servidor.NovaPasta()), caminho_(pasta_ + "/" + arquivo), nome_(servidor.Prefixo() + caminho_) {
  CriarBanco(nome_, "SYSDBA", servidor.senha, LerTexto(CALDORIA_SOURCE_DIR "/sql/produto.sql"));
}

BancoNoServidor::~BancoNoServidor() {
  // With an error_code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignorado;
  std::filesystem::remove_all(pasta_, ignorado);
}

}  // namespace caldoria::test
