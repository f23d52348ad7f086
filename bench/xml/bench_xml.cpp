// The XML reader against expat on one part, both fed the same blocks and both handing over the
// same events: each element's start with its namespace resolved and its attributes, its end, and
// all of its text. Each round reads the part with the one and then the other, in turn; the medians
// and their ratio are printed.
//
//   bench_xml PART.xml [ROUNDS=7]

#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/xml/LeitorXml.h"
#include "platform/workbook/xml/ValoresXml.h"

namespace {

using namespace caldoria::planilha::xml;

// The inflated blocks a package hands the reader are this large.
constexpr size_t kBloco = 256 * 1024;

// What both readings sum up, so that neither can skip what the other does.
struct Soma {
  size_t elementos = 0, atributos = 0, bytes = 0;
  bool operator==(const Soma&) const = default;
};

class Contador final : public ManipuladorXml {
 public:
  void Inicio(NomeXml nome, Atributos atributos) override {
    soma.elementos += 1 + static_cast<size_t>(nome.espaco);
    for (const AtributoXml& a : atributos)
      soma.atributos += a.valor.size() + static_cast<size_t>(a.nome.espaco);
    Texto();
    alvo_ = &texto_;
  }
  void Fim() override { Texto(); }
  Soma soma;

 private:
  void Texto() {
    soma.bytes += texto_.size();
    texto_.clear();
  }
  std::string texto_;
};

Soma LerComLeitor(std::string_view parte) {
  Contador contador;
  LeitorXml leitor(contador, kMaxBytesTexto);
  for (size_t i = 0; i < parte.size(); i += kBloco) leitor.Ler(parte.substr(i, kBloco));
  leitor.Terminar();
  return contador.soma;
}

struct ContadorExpat {
  Soma soma;
  std::string texto;
  void Texto() {
    soma.bytes += texto.size();
    texto.clear();
  }
};

Soma LerComExpat(std::string_view parte) {
  ContadorExpat contador;
  XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
  XML_SetUserData(parser, &contador);
  XML_SetElementHandler(
      parser,
      [](void* dados, const XML_Char* nome, const XML_Char** atributos) {
        auto& c = *static_cast<ContadorExpat*>(dados);
        const std::string_view n(nome);
        const size_t separador = n.find('\x01');
        c.soma.elementos +=
            1 + static_cast<size_t>(separador == n.npos ? Espaco::Nenhum
                                                        : ClassificarEspaco(n.substr(0, separador)));
        for (; *atributos; atributos += 2) {
          const std::string_view a(atributos[0]);
          const size_t s = a.find('\x01');
          c.soma.atributos +=
              std::char_traits<char>::length(atributos[1]) +
              static_cast<size_t>(s == a.npos ? Espaco::Nenhum : ClassificarEspaco(a.substr(0, s)));
        }
        c.Texto();
      },
      [](void* dados, const XML_Char*) { static_cast<ContadorExpat*>(dados)->Texto(); });
  XML_SetCharacterDataHandler(parser, [](void* dados, const XML_Char* texto, int tamanho) {
    static_cast<ContadorExpat*>(dados)->texto.append(texto, static_cast<size_t>(tamanho));
  });
  for (size_t i = 0; i < parte.size(); i += kBloco) {
    const std::string_view bloco = parte.substr(i, kBloco);
    if (XML_Parse(parser, bloco.data(), static_cast<int>(bloco.size()), i + kBloco >= parte.size()) !=
        XML_STATUS_OK) {
      std::fprintf(stderr, "bench_xml: expat: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
      std::exit(1);
    }
  }
  XML_ParserFree(parser);
  return contador.soma;
}

double Mediana(std::vector<double> tempos) {
  std::sort(tempos.begin(), tempos.end());
  return tempos[tempos.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "uso: bench_xml PARTE.xml [RODADAS]\n");
    return 2;
  }
  std::ifstream arquivo(argv[1], std::ios::binary);
  const std::string parte((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
  const int rodadas = argc == 3 ? std::atoi(argv[2]) : 7;
  std::vector<double> leitor, expat;
  for (int r = 0; r < rodadas; ++r) {
    const auto medir = [&](Soma (*ler)(std::string_view), Soma& soma) {
      const auto inicio = std::chrono::steady_clock::now();
      soma = ler(parte);
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    };
    Soma a, b;
    leitor.push_back(medir(LerComLeitor, a));
    expat.push_back(medir(LerComExpat, b));
    if (!(a == b)) {
      std::fprintf(stderr, "bench_xml: os dois leram eventos diferentes\n");
      return 1;
    }
    std::printf("rodada %d: leitor %.3f s, expat %.3f s\n", r + 1, leitor.back(), expat.back());
  }
  const double l = Mediana(leitor), e = Mediana(expat);
  std::printf("%zu bytes, %d rodadas: leitor %.3f s, expat %.3f s (medianas), leitor/expat %.2f\n",
              parte.size(), rodadas, l, e, l / e);
  return 0;
}
