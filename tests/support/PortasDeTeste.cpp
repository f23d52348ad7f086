/*
 * Provides loopback endpoints that fail a client in different ways. Both classes get their port
 * from the same bind helper, but only the server goes on to listen and runs a thread. That thread
 * sleeps in poll on the listening socket and on a pipe, whose one byte, written by the destructor,
 * ends it.
 */
#include "support/PortasDeTeste.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace caldoria::test {

namespace {

// A socket bound to a free loopback port of the kernel's choice, and that port.
int Vincular(int& porta) {
  const int soquete = socket(AF_INET, SOCK_STREAM, 0);
  // Zero initialisation leaves the port at 0, which makes the kernel pick one; getsockname then
  // reads it back.
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  if (soquete < 0 || bind(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      getsockname(soquete, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
    if (soquete >= 0) close(soquete);
    throw std::runtime_error("não foi possível reservar uma porta em 127.0.0.1");
  }
  porta = ntohs(endereco.sin_port);
  return soquete;
}

}  // namespace

PortaFechada::PortaFechada() {
  soquete_ = Vincular(porta_);
}

PortaFechada::~PortaFechada() {
  close(soquete_);
}

std::string PortaFechada::Host() const {
  return "127.0.0.1/" + std::to_string(porta_);
}

ServidorQueRecusa::ServidorQueRecusa(Modo modo) : modo_(modo) {
  escuta_ = Vincular(porta_);
  if (listen(escuta_, 8) != 0 || pipe(parar_) != 0) {
    close(escuta_);
    throw std::runtime_error("o servidor que recusa não conseguiu escutar em 127.0.0.1");
  }
  trabalho_ = std::thread([this] { Atender(); });
}

ServidorQueRecusa::~ServidorQueRecusa() {
  const char sinal = 0;
  (void)!write(parar_[1], &sinal, 1);
  // The thread still uses these descriptors, so they are closed only after it has ended.
  trabalho_.join();
  for (const int fd : {escuta_, parar_[0], parar_[1]}) close(fd);
}

std::string ServidorQueRecusa::Host() const {
  return "127.0.0.1/" + std::to_string(porta_);
}

void ServidorQueRecusa::Atender() {
  for (;;) {
    pollfd vigiados[] = {{parar_[0], POLLIN, 0}, {escuta_, POLLIN, 0}};
    if (poll(vigiados, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop byte is never read, so the pipe stays readable and each later poll sees it too.
    if (vigiados[0].revents != 0) return;
    const int cliente = accept(escuta_, nullptr, nullptr);
    if (cliente < 0) continue;
    if (modo_ == Modo::Lixo) {
      char pedido[4096];
      pollfd fala = {cliente, POLLIN, 0};
      // The pipe is watched here as well, so a client that connects and stays silent cannot hold
      // up the destructor's join.
      pollfd ambos[] = {fala, {parar_[0], POLLIN, 0}};
      if (poll(ambos, 2, -1) > 0 && ambos[0].revents != 0 && recv(cliente, pedido, sizeof pedido, 0) > 0) {
        static const char kResposta[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        (void)!send(cliente, kResposta, sizeof kResposta - 1, MSG_NOSIGNAL);
      }
    }
    close(cliente);
  }
}

}  // namespace caldoria::test
