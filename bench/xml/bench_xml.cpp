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

using namespace caldoria::workbook::xml;

// The inflated blocks a package hands the reader are this large.
constexpr size_t kBloco = 256 * 1024;

// What the readings sum up, so that none can skip what another does. The namespaces are summed
// apart, as expat leaving them alone has none.
struct Soma {
  size_t elementos = 0, atributos = 0, bytes = 0, espacos = 0;
  bool operator==(const Soma&) const = default;
  bool MesmosEventos(const Soma& outra) const {
    return elementos == outra.elementos && atributos == outra.atributos && bytes == outra.bytes;
  }
  void Elemento(Espaco espaco) {
    ++elementos;
    espacos += static_cast<size_t>(espaco);
  }
  void Atributo(Espaco espaco, size_t bytesValor) {
    atributos += bytesValor;
    espacos += static_cast<size_t>(espaco);
  }
};

class Contador final : public ManipuladorXml {
 public:
  void Inicio(NomeXml nome, Atributos atributos) override {
    soma.Elemento(nome.espaco);
    for (const AtributoXml& a : atributos) soma.Atributo(a.nome.espaco, a.valor.size());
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
  // A name as expat gives it with namespaces: "URI\x01local", or the local name alone.
  static Espaco EspacoDe(std::string_view nome) {
    const size_t separador = nome.find('\x01');
    return separador == nome.npos ? Espaco::Nenhum : ClassificarEspaco(nome.substr(0, separador));
  }
};

Soma LerComExpat(std::string_view parte, bool espacos) {
  ContadorExpat contador;
  XML_Parser parser = espacos ? XML_ParserCreateNS(nullptr, '\x01') : XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &contador);
  XML_SetElementHandler(
      parser,
      [](void* dados, const XML_Char* nome, const XML_Char** atributos) {
        auto& c = *static_cast<ContadorExpat*>(dados);
        c.soma.Elemento(ContadorExpat::EspacoDe(nome));
        for (; *atributos; atributos += 2) {
          // Left alone, namespaces come as attributes, which the reader does not hand over.
          const std::string_view a(atributos[0]);
          if (a.starts_with("xmlns") && (a.size() == 5 || a[5] == ':')) continue;
          c.soma.Atributo(ContadorExpat::EspacoDe(a), std::char_traits<char>::length(atributos[1]));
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
  std::vector<double> leitor, expat, semEspacos;
  const auto medir = [&](auto ler, Soma& soma) {
    const auto inicio = std::chrono::steady_clock::now();
    soma = ler();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  };
  for (int r = 0; r < rodadas; ++r) {
    Soma a, b, c;
    leitor.push_back(medir([&] { return LerComLeitor(parte); }, a));
    expat.push_back(medir([&] { return LerComExpat(parte, true); }, b));
    semEspacos.push_back(medir([&] { return LerComExpat(parte, false); }, c));
    if (!(a == b) || !a.MesmosEventos(c)) {
      std::fprintf(stderr, "bench_xml: as leituras deram eventos diferentes\n");
      return 1;
    }
    std::printf("rodada %d: leitor %.3f s, expat %.3f s, expat sem espaços de nomes %.3f s\n", r + 1,
                leitor.back(), expat.back(), semEspacos.back());
  }
  const double l = Mediana(leitor), e = Mediana(expat), s = Mediana(semEspacos);
  std::printf(
      "%zu bytes, %d rodadas, medianas: leitor %.3f s, expat %.3f s, sem espaços de nomes %.3f s; "
      "leitor/expat %.2f, leitor/expat sem espaços de nomes %.2f\n",
      parte.size(), rodadas, l, e, s, l / e, l / s);
  return 0;
}
