#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace caldoria::test {

// A TCP relay of the test's own on a loopback port, between a client and a server, that counts the
// client's round trips: each time the client speaks again after the server has answered is one. A
// request sent in several pieces, or with deferred ones ahead of it, is still one round trip, since
// nothing came back in between. Every connection the client makes is relayed and counted.
class Retransmissor {
 public:
  // Relays to `destino`, Firebird's spelling of a server: "host" (port 3050) or "host/port".
  explicit Retransmissor(const std::string& destino);
  ~Retransmissor();
  Retransmissor(const Retransmissor&) = delete;
  Retransmissor& operator=(const Retransmissor&) = delete;

  // The relay's own address in Firebird's spelling ("127.0.0.1/port"), for a database name.
  std::string Host() const;
  // The round trips of every connection so far.
  int64_t IdasEVoltas() const { return idasEVoltas_.load(); }
  // Cuts every connection relayed now, both ends, as a network going down would, and returns once
  // they are closed. Later connections are relayed again.
  void Cortar();

 private:
  void Retransmitir();

  std::string hostDestino_, portaDestino_;
  int escuta_ = -1, porta_ = 0;
  int parar_[2] = {-1, -1};
  std::atomic<int64_t> idasEVoltas_{0};
  std::mutex mutex_;
  std::condition_variable cortado_;
  int64_t cortes_ = 0;  // cuts done, under mutex_
  std::thread trabalho_;
};

}  // namespace caldoria::test
