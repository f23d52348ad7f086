#pragma once

#include <string>
#include <thread>

namespace caldoria::test {

// A loopback port of the test's own where nothing listens: bound, so that no other program takes it
// meanwhile, and never listening, so that a connection to it is refused.
class PortaFechada {
 public:
  PortaFechada();
  ~PortaFechada();
  PortaFechada(const PortaFechada&) = delete;
  PortaFechada& operator=(const PortaFechada&) = delete;

  // Its address in Firebird's spelling ("127.0.0.1/port"), for a database name.
  std::string Host() const;

 private:
  int soquete_ = -1, porta_ = 0;
};

// A listener of the test's own on loopback that answers as no Firebird server does: each connection
// is closed at once (Fechar), or its first bytes are answered with a text of another protocol and then
// it is closed (Lixo).
class ServidorQueRecusa {
 public:
  enum class Modo { Fechar, Lixo };
  explicit ServidorQueRecusa(Modo modo);
  ~ServidorQueRecusa();
  ServidorQueRecusa(const ServidorQueRecusa&) = delete;
  ServidorQueRecusa& operator=(const ServidorQueRecusa&) = delete;

  std::string Host() const;

 private:
  void Atender();

  Modo modo_;
  int escuta_ = -1, porta_ = 0;
  int parar_[2] = {-1, -1};
  std::thread trabalho_;
};

}  // namespace caldoria::test
