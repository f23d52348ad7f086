#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/workbook/xml/LeitorXml.h"

// Parsing a document ahead of its handler: the bytes after the first of a long run of siblings are
// cut into pieces where a sibling starts, each parsed by a worker from a copy of the reader's state
// there, through a copy of the handler that keeps aside what it hands on (see
// ManipuladorXml::Copiar), or into compact events for a handler without copies; the pieces are then
// taken in, or their events handed to the handler, in the document's order. A piece is used only
// when the reader does stand there in that state and the worker read it to its end back in the same
// state, every byte accepted; any other piece (a cut inside a comment, a sibling in another parent,
// a piece with an error) is read again by the reader itself, in turn, so that the handler gets what
// it would have got, and a failure is the one, at the line, it would have been.
namespace caldoria::workbook::xml {

// One parsed piece: its bytes, and what the parse found in them, as offsets into them.
struct PedacoXml {
  enum : uint8_t { kInicio, kFim, kTexto, kCdata };
  struct Evento {
    uint32_t inicio, tamanho;  // the element's local name, or the raw text
    uint16_t atributos;        // of an element: how many of `atributos` are its
    uint8_t tipo;
    Espaco espaco;
  };
  struct Atributo {
    uint32_t nome, valor, tamanhoValor;
    uint16_t tamanhoNome;
    Espaco espaco;
    bool decodificado;  // the value is in `decodificados` rather than in `bytes`
  };
  std::string bytes;
  std::vector<Evento> eventos;
  std::vector<Atributo> atributos;
  std::string decodificados;
  uint64_t linhas = 0;  // line feeds in `bytes`
  bool bom = false;     // read to its end, back between two siblings
};

class Adiantador {
 public:
  explicit Adiantador(LeitorXml& leitor);
  ~Adiantador();
  Adiantador(const Adiantador&) = delete;
  Adiantador& operator=(const Adiantador&) = delete;

  // The document's next bytes.
  void Receber(std::string_view bytes);
  // Its end: every piece is handed on, and the bytes left read in turn.
  void Esgotar();

 private:
  struct Vaga {
    PedacoXml pedaco;
    std::unique_ptr<ManipuladorXml> copia;  // the handler's copy that took the piece's elements
    std::exception_ptr falha;               // what it threw, after what it kept aside
    bool pronto = false;
  };
  class Nenhum final : public ManipuladorXml {
    void Inicio(NomeXml, Atributos) override {}
    void Fim() override {}
  };

  void Cortar(bool fim);
  size_t Corte(size_t de) const;
  void Enviar(size_t ate);
  void EntregarProximo();
  void LerEmTurno(size_t ate);
  void Trabalhar();
  void Analisar(LeitorXml& trabalhador, bool& semeado, Vaga& vaga);

  LeitorXml& leitor_;
  const size_t pedaco_;
  std::string marca_;       // "<" and the siblings' qualified name
  std::string fila_;        // bytes received and not yet handed to a piece or to the reader
  size_t inicio_ = 0;       // how much of fila_ is handed on
  bool noCorte_ = false;    // fila_ from inicio_ starts with a sibling
  bool encerrado_ = false;  // the reader left the siblings' parent: the rest is read in turn

  Nenhum nenhum_;
  std::unique_ptr<LeitorXml> semente_;  // the reader's state where the pieces start
  std::unique_ptr<LeitorXml> emTurno_;  // without threads, the one that parses the pieces
  bool emTurnoSemeado_ = false;

  std::vector<Vaga> vagas_;  // a ring of the pieces in flight
  std::mutex mutex_;
  std::condition_variable trabalho_, pronto_;
  uint64_t enviados_ = 0, tomados_ = 0, entregues_ = 0;
  bool parar_ = false;
  std::unique_ptr<ManipuladorXml> copia_;  // the handler's, where the pieces start
  std::vector<std::thread> trabalhadores_;
};

}  // namespace caldoria::workbook::xml
