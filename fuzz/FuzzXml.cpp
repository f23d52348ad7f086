// Reads the input as one part of a package with the XML reader, twice: whole, and cut into blocks
// of sizes the input's own bytes choose. Both readings must give the same elements, the same texts
// and the same outcome, since a package is inflated into blocks of any size. The content of every
// element whose name has three letters is passed over, as the readers pass over what they ignore.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CacheDeTipos.h"
#include "platform/workbook/xml/LeitorXml.h"

namespace {

using namespace caldoria::workbook::xml;

// Writes down every element, attribute and text, asking for the text of every element but those
// passed over.
class Registro : public ManipuladorXml {
 public:
  void Inicio(NomeXml nome, Atributos atributos) override {
    Anotar();
    log_ += '<' + std::to_string(static_cast<int>(nome.espaco)) + ':' + std::string(nome.local);
    for (const auto& a : atributos)
      log_ += ' ' + std::to_string(static_cast<int>(a.nome.espaco)) + ':' + std::string(a.nome.local) +
              "=\"" + std::string(a.valor) + '"';
    log_ += '>';
    alvo_ = &texto_;
    if (nome.local.size() == 3) Pular();
  }
  void Fim() override {
    Anotar();
    log_ += "</>";
  }
  std::string log_;

 private:
  void Anotar() {
    if (!texto_.empty()) log_ += "[" + texto_ + "]";
    texto_.clear();
  }
  std::string texto_;
};

constexpr size_t kMaxTexto = 1 << 16;

std::string Ler(std::string_view documento, std::string_view cortes) {
  Registro registro;
  std::string desfecho;
  try {
    LeitorXml leitor(registro, kMaxTexto);
    size_t i = 0, corte = 0;
    while (i < documento.size()) {
      // Blocks of 1 to 256 bytes while the cuts last, then the rest at once.
      const size_t n = corte < cortes.size()
                           ? static_cast<size_t>(static_cast<unsigned char>(cortes[corte++])) + 1
                           : documento.size();
      if (!leitor.Ler(documento.substr(i, n))) break;
      i += n;
    }
    if (i >= documento.size()) leitor.Terminar();
    desfecho = "ok";
  } catch (const XmlInvalido& e) {
    desfecho = "invalido " + std::to_string(e.linha);
  } catch (const XmlComDoctype&) {
    desfecho = "doctype";
  } catch (const XmlCodificacaoDesconhecida& e) {
    desfecho = "codificacao " + e.nome;
  }
  return registro.log_ + "\n" + desfecho;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  EsvaziarCacheDeTipos();
  const std::string_view entrada(reinterpret_cast<const char*>(dados), tamanho);
  // The first 16 bytes choose the cuts; the document is all of the input, so seeds are plain parts.
  const std::string_view cortes = entrada.substr(0, std::min<size_t>(16, entrada.size()));
  const std::string inteiro = Ler(entrada, {});
  const std::string cortado = Ler(entrada, cortes);
  if (inteiro != cortado) {
    std::fprintf(stderr, "inteiro:\n%s\ncortado:\n%s\n", inteiro.c_str(), cortado.c_str());
    std::abort();
  }
  return 0;
}
