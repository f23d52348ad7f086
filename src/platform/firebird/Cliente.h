#pragma once

// What the files of this folder share over the client library's interfaces: the master, an owner for
// each handle, the failure that one status vector gives, and the call that turns it into one.

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/text/Erro.h"

namespace caldoria::firebird {

using namespace Firebird;

inline constexpr unsigned kDialeto = 1;
inline constexpr unsigned kConjuntoNone = 0;  // character set NONE: the bytes as they are

inline IMaster* Mestre() {
  return fb_get_master_interface();
}

// Holds one reference to an object of the client library and gives it back when it goes. A call
// that frees the object itself when it succeeds (detach, commit, rollback, close, free) is followed
// by Esquecer; when it fails the object stays held, and is released in the end all the same.
template <typename Interface>
class Posse {
 public:
  Posse() = default;
  explicit Posse(Interface* objeto) : objeto_(objeto) {}
  Posse(Posse&& outra) noexcept : objeto_(std::exchange(outra.objeto_, nullptr)) {}
  Posse& operator=(Posse&& outra) noexcept {
    if (this != &outra) {
      Largar();
      objeto_ = std::exchange(outra.objeto_, nullptr);
    }
    return *this;
  }
  Posse(const Posse&) = delete;
  Posse& operator=(const Posse&) = delete;
  ~Posse() { Largar(); }

  Interface* operator->() const { return objeto_; }
  Interface* get() const { return objeto_; }
  explicit operator bool() const { return objeto_ != nullptr; }

  // The library has freed the object.
  void Esquecer() { objeto_ = nullptr; }
  // Gives the object back to the library: the only way left to free one whose closing call failed.
  void Largar() noexcept {
    if (Interface* objeto = std::exchange(objeto_, nullptr)) {
      if constexpr (std::is_base_of_v<IReferenceCounted, Interface>)
        objeto->release();
      else
        objeto->dispose();
    }
  }

 private:
  Interface* objeto_ = nullptr;
};

// A failure of the library: its own text, one line per entry of the status vector, and the entries
// themselves (each code with its arguments) for the callers that react to one.
class FalhaFb : public Erro {
 public:
  struct Entrada {
    ISC_STATUS codigo = 0;
    std::vector<std::string> argumentos;  // texts and numbers, in order
    int erroDoSistema = 0;                // errno, when the system's error came as a number
    std::string textoDoSistema;           // the system's error as text (from a server)
  };

  explicit FalhaFb(IStatus* status) : Erro(Texto(status)), entradas_(Entradas(status)) {}
  bool Tem(ISC_STATUS codigo) const { return Achar(codigo) != nullptr; }
  const Entrada* Achar(ISC_STATUS codigo) const {
    const auto achada = std::find_if(entradas_.begin(), entradas_.end(),
                                     [&](const Entrada& e) { return e.codigo == codigo; });
    return achada == entradas_.end() ? nullptr : &*achada;
  }
  // The system's error that came with the failure: a number, or a server's text.
  int ErroDoSistema() const {
    for (const Entrada& e : entradas_)
      if (e.erroDoSistema != 0) return e.erroDoSistema;
    return 0;
  }
  std::string TextoDoSistema() const {
    for (const Entrada& e : entradas_)
      if (!e.textoDoSistema.empty()) return e.textoDoSistema;
    return "";
  }

 private:
  static std::string Texto(IStatus* status) {
    std::string texto;
    const ISC_STATUS* vetor = status->getErrors();
    char linha[1024];
    while (fb_interpret(linha, sizeof linha, &vetor) > 0) {
      if (!texto.empty()) texto += '\n';
      texto += linha;
    }
    return texto;
  }
  // (kind, value) pairs, a C string with its length taking one more; each code follows isc_arg_gds and
  // its arguments follow it.
  static std::vector<Entrada> Entradas(IStatus* status) {
    std::vector<Entrada> entradas;
    for (const ISC_STATUS* v = status->getErrors(); v[0] != isc_arg_end;
         v += v[0] == isc_arg_cstring ? 3 : 2) {
      if (v[0] == isc_arg_gds) {
        entradas.emplace_back().codigo = v[1];
        continue;
      }
      if (entradas.empty()) continue;
      Entrada& entrada = entradas.back();
      const auto texto = [](ISC_STATUS valor) { return std::string(reinterpret_cast<const char*>(valor)); };
      switch (v[0]) {
        case isc_arg_string:
          entrada.argumentos.push_back(texto(v[1]));
          break;
        case isc_arg_cstring:
          entrada.argumentos.emplace_back(reinterpret_cast<const char*>(v[2]), static_cast<size_t>(v[1]));
          break;
        case isc_arg_number:
          entrada.argumentos.push_back(std::to_string(v[1]));
          break;
        case isc_arg_unix:
          entrada.erroDoSistema = static_cast<int>(v[1]);
          break;
        case isc_arg_interpreted:
          entrada.textoDoSistema = texto(v[1]);
          break;
        default:
          break;
      }
    }
    return entradas;
  }
  std::vector<Entrada> entradas_;
};

// Every call into the library goes through here: one status wrapper per call, and its failure
// becomes a FalhaFb.
template <typename F>
auto Chamar(F&& chamada) {
  struct Status : ThrowStatusWrapper {
    Status() : ThrowStatusWrapper(Mestre()->getStatus()) {}
    ~Status() { dispose(); }
  } status;
  try {
    return chamada(&status);
  } catch (const FbException& e) {
    throw FalhaFb(e.getStatus());
  }
}

}  // namespace caldoria::firebird
