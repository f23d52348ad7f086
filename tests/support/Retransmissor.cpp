/*
 * Relays bytes between clients and one server from a single thread, which owns the list of
 * connections and needs no lock for it. Each accepted client gets its own connection to the
 * server, and poll tells which side has bytes to pass on. Other threads reach the relay through a
 * pipe: 'c' cuts the connections, any other byte ends the loop. The mutex guards only the count of
 * cuts, on which the caller of a cut waits.
 */
#include "support/Retransmissor.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace caldoria::test {

namespace {

// A connection to `host`:`porta`, trying each of its addresses; -1 when none answers.
int Conectar(const std::string& host, const std::string& porta) {
  // The address family stays unspecified, so both IPv4 and IPv6 addresses are tried.
  addrinfo pedido{};
  pedido.ai_socktype = SOCK_STREAM;
  addrinfo* enderecos = nullptr;
  if (getaddrinfo(host.c_str(), porta.c_str(), &pedido, &enderecos) != 0) return -1;
  int soquete = -1;
  for (addrinfo* a = enderecos; a != nullptr && soquete < 0; a = a->ai_next) {
    soquete = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (soquete >= 0 && connect(soquete, a->ai_addr, a->ai_addrlen) != 0) {
      close(soquete);
      soquete = -1;
    }
  }
  freeaddrinfo(enderecos);
  return soquete;
}

// Writes every byte; false when the other end is gone.
bool EscreverTudo(int soquete, const char* bytes, size_t tamanho) {
  while (tamanho > 0) {
    // send may take only part of the bytes, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the test
    // process.
    const ssize_t escritos = send(soquete, bytes, tamanho, MSG_NOSIGNAL);
    if (escritos < 0 && errno == EINTR) continue;
    if (escritos <= 0) return false;
    bytes += escritos;
    tamanho -= static_cast<size_t>(escritos);
  }
  return true;
}

}  // namespace

Retransmissor::Retransmissor(const std::string& destino) {
  // "db/3051" gives host "db" and port "3051"; with no slash, substr up to npos keeps the whole
  // text as the host.
  const size_t barra = destino.find('/');
  hostDestino_ = destino.substr(0, barra);
  portaDestino_ = barra == std::string::npos ? "3050" : destino.substr(barra + 1);

  escuta_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endereco.sin_port = 0;  // a free port of the kernel's choice
  socklen_t tamanho = sizeof endereco;
  if (escuta_ < 0 || bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      listen(escuta_, 8) != 0 ||
      getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0 || pipe(parar_) != 0) {
    if (escuta_ >= 0) close(escuta_);
    throw std::runtime_error("o retransmissor não conseguiu escutar em 127.0.0.1");
  }
  porta_ = ntohs(endereco.sin_port);
  trabalho_ = std::thread([this] { Retransmitir(); });
}

void Retransmissor::Cortar() {
  std::unique_lock trava(mutex_);
  // The target is set under the lock, before the thread can count this cut: with 2 cuts done it
  // waits for 3. The wait releases the mutex, which the thread needs to raise the count.
  const int64_t pedido = cortes_ + 1;
  const char sinal = 'c';
  (void)!write(parar_[1], &sinal, 1);
  cortado_.wait(trava, [&] { return cortes_ >= pedido; });
}

Retransmissor::~Retransmissor() {
  const char sinal = 0;
  (void)!write(parar_[1], &sinal, 1);
  trabalho_.join();
  for (const int fd : {escuta_, parar_[0], parar_[1]}) close(fd);
}

std::string Retransmissor::Host() const {
  return "127.0.0.1/" + std::to_string(porta_);
}

void Retransmissor::Retransmitir() {
  struct Ligacao {
    int cliente, servidor;
    bool servidorFalouPorUltimo;  // the client's next bytes begin a round trip
  };
  std::vector<Ligacao> ligacoes;
  std::vector<char> bytes(1 << 16);
  for (;;) {
    // Rebuilt on each turn: slot 0 is the pipe, slot 1 the listener, then two slots per connection
    // in list order.
    std::vector<pollfd> vigiados = {{parar_[0], POLLIN, 0}, {escuta_, POLLIN, 0}};
    for (const Ligacao& l : ligacoes) {
      vigiados.push_back({l.cliente, POLLIN, 0});
      vigiados.push_back({l.servidor, POLLIN, 0});
    }
    if (poll(vigiados.data(), vigiados.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (vigiados[0].revents != 0) {
      char sinal = 0;
      // One byte is read per turn, so requests queued in the pipe are handled one by one.
      if (read(parar_[0], &sinal, 1) != 1 || sinal != 'c') break;
      for (const Ligacao& l : ligacoes) {
        close(l.cliente);
        close(l.servidor);
      }
      ligacoes.clear();
      std::lock_guard trava(mutex_);
      // Counted only after the sockets are closed, which is what lets the waiting caller rely on
      // it.
      ++cortes_;
      cortado_.notify_all();
      continue;
    }
    // Connections accepted below have no slot in this turn's poll results; this count keeps the
    // later loop from indexing past them.
    const size_t vigiadas = ligacoes.size();
    if (vigiados[1].revents & POLLIN) {
      const int cliente = accept(escuta_, nullptr, nullptr);
      if (cliente >= 0) {
        const int servidor = Conectar(hostDestino_, portaDestino_);
        if (servidor < 0)
          close(cliente);
        else
          ligacoes.push_back({cliente, servidor, true});
      }
    }
    // Either end gone closes both: the other sees the connection end as it would without the relay.
    std::vector<Ligacao> vivas;
    for (size_t i = 0; i < ligacoes.size(); ++i) {
      Ligacao& l = ligacoes[i];
      if (i >= vigiadas) {  // accepted just now
        vivas.push_back(l);
        continue;
      }
      bool viva = true;
      for (const bool doCliente : {true, false}) {
        // Connection 1 has its client in slot 4 and its server in slot 5. Once one direction has
        // failed, the other is skipped.
        if (!viva || vigiados[2 + 2 * i + (doCliente ? 0 : 1)].revents == 0) continue;
        const int de = doCliente ? l.cliente : l.servidor, para = doCliente ? l.servidor : l.cliente;
        const ssize_t lidos = recv(de, bytes.data(), bytes.size(), 0);
        if (lidos < 0 && errno == EINTR) continue;
        if (lidos <= 0 || !EscreverTudo(para, bytes.data(), static_cast<size_t>(lidos))) {
          viva = false;
          continue;
        }
        // Client, client, server, client counts 2: the second piece follows no answer. New
        // connections start with the flag true, so their first bytes count. The count rises before
        // this same thread can relay the answer, so a client that has its answer finds the trip
        // counted.
        if (doCliente && l.servidorFalouPorUltimo) ++idasEVoltas_;
        l.servidorFalouPorUltimo = !doCliente;
      }
      if (viva) {
        vivas.push_back(l);
      } else {
        close(l.cliente);
        close(l.servidor);
      }
    }
    ligacoes = std::move(vivas);
  }
  for (const Ligacao& l : ligacoes) {
    close(l.cliente);
    close(l.servidor);
  }
}

}  // namespace caldoria::test
