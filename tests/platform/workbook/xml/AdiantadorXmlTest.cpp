#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/workbook/xml/LeitorXml.h"

// Parsing ahead must never show: whatever the pieces, the threads and the blocks, a handler gets the
// elements, the texts and the outcome it gets from a reader that parses in turn.
namespace caldoria::workbook::xml {
namespace {

const std::string kPrincipal = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

struct ErroDoManipulador {};

// Writes down what it receives; asks for every <row> to be parsed ahead; passes over <pula>, stops
// at <para> and throws at <falha>. With `copiavel`, its copies take the pieces: they write to a log of
// their own, which the handler takes on; a copy cannot read <dep> alone.
class Registro final : public ManipuladorXml {
 public:
  explicit Registro(bool copiavel) : copiavel_(copiavel) {}

  void Inicio(NomeXml nome, Atributos atributos) override {
    Descarregar();
    log += "<" + std::to_string(static_cast<int>(nome.espaco)) + ":" + std::string(nome.local);
    for (const AtributoXml& a : atributos)
      log += " " + std::to_string(static_cast<int>(a.nome.espaco)) + ":" + std::string(a.nome.local) + "=" +
             std::string(a.valor);
    log += ">";
    alvo_ = &texto_;
    if (nome.local == "row") Adiantar();
    if (nome.local == "pula") Pular();
    if (nome.local == "para") Parar();
    if (nome.local == "falha") throw ErroDoManipulador{};
    if (nome.local == "dep" && copia_) throw Dependente{};
  }
  void Fim() override {
    Descarregar();
    log += "</>";
    alvo_ = nullptr;
  }

  std::unique_ptr<ManipuladorXml> Copiar() const override {
    if (!copiavel_) return nullptr;
    auto copia = std::make_unique<Registro>(true);
    copia->copia_ = true;
    return copia;
  }
  bool Assumir(ManipuladorXml& outra) override {
    const auto& copia = static_cast<const Registro&>(outra);
    log += copia.log;
    return true;
  }

  std::string log;

 private:
  void Descarregar() {
    if (!texto_.empty()) log += "[" + texto_ + "]";
    texto_.clear();
  }
  bool copiavel_, copia_ = false;
  std::string texto_;
};

// The document fed `passo` bytes at a time; its log and how it ended.
std::string Ler(const std::string& documento, Adiantamento adiantamento, bool copiavel, size_t passo) {
  Registro registro(copiavel);
  std::string desfecho = "fim";
  try {
    LeitorXml leitor(registro, 100, adiantamento);
    bool seguiu = true;
    for (size_t i = 0; i < documento.size() && seguiu; i += passo)
      seguiu = leitor.Ler(std::string_view(documento).substr(i, passo));
    if (seguiu) leitor.Terminar();
    if (!seguiu) desfecho = "parou";
  } catch (const XmlInvalido& e) {
    desfecho = "invalido na linha " + std::to_string(e.linha);
  } catch (const ErroDoManipulador&) {
    desfecho = "erro do manipulador";
  }
  return registro.log + "\n" + desfecho;
}

// A sheet of `linhas` rows, the row numbered `especial` (from 1) made of `meio` instead.
std::string Planilha(int linhas, int especial, const std::string& meio, const std::string& depois = "") {
  std::string xml = "<?xml version=\"1.0\"?>\n<x:worksheet xmlns:x=\"" + kPrincipal +
                    "\" xmlns:o=\"urn:outro\"><x:sheetData>\n";
  for (int i = 1; i <= linhas; ++i) {
    if (i == especial) {
      xml += meio;
      continue;
    }
    const std::string n = std::to_string(i);
    xml += "<x:row r=\"" + n + "\"><x:c r=\"A" + n + "\" o:t='s'><x:v>" + n + "</x:v></x:c><x:c r=\"B" + n +
           "\"><x:is><x:t>p &amp; q\r\n" + n + "</x:t></x:is></x:c></x:row>\n";
  }
  return xml + "</x:sheetData>" + depois + "</x:worksheet>";
}

struct Caso {
  const char* nome;
  std::string documento;
};

void PrintTo(const Caso& caso, std::ostream* saida) {
  *saida << caso.nome;
}

class Adiantado : public testing::TestWithParam<Caso> {};

// Pieces of every few rows and of about one row, parsed in turn or by two threads, the document fed
// whole, by bytes, or in blocks that cut rows anywhere.
TEST_P(Adiantado, DaOQueALeituraEmTurnoDa) {
  const std::string& documento = GetParam().documento;
  for (const bool copiavel : {false, true}) {
    const std::string esperado = Ler(documento, Adiantamento{}, copiavel, documento.size());
    for (const Adiantamento adiantamento :
         {Adiantamento{1, 0}, Adiantamento{200, 0}, Adiantamento{1, 2}, Adiantamento{300, 2}})
      for (const size_t passo : {size_t{1}, size_t{97}, size_t{4096}, documento.size()})
        ASSERT_EQ(Ler(documento, adiantamento, copiavel, passo), esperado)
            << "peças de " << adiantamento.pedaco << ", " << adiantamento.trabalhadores
            << " threads, blocos de " << passo << (copiavel ? ", com cópias" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documentos, Adiantado,
    testing::Values(
        Caso{"Inteiro", Planilha(300, 0, "")},
        // "<x:row" where no row starts: in a comment, a CDATA section, an instruction, a value.
        Caso{"MarcaForaDeLugar",
             Planilha(300, 120,
                      "<!-- <x:row r=\"9\"> --><x:row r='120'><x:c><x:v><![CDATA[<x:row >]]></x:v></x:c>"
                      "<?pi <x:row ?><x:c o:t=\"<x:row/\"/></x:row><!-- <x:row \n\n\n-->\n")},
        Caso{"LinhaDentroDeLinha",
             Planilha(300, 150, "<x:row r='150'><x:row r='151'><x:c/></x:row>\n<x:row/></x:row>\n")},
        Caso{"PrefixoRedeclaradoNaLinha",
             Planilha(300, 100, "<x:row xmlns:x='urn:outro' r='100'><x:c/></x:row><x:row><x:c/></x:row>\n")},
        Caso{"OutraFolhaDeDados",
             Planilha(200, 0, "", "<x:sheetData><x:row r='1'/><x:row r='2'/></x:sheetData>")},
        Caso{"ConteudoPulado",
             Planilha(300, 200, "<x:row><pula><x:row>&bad;<x:c/></x:row></pula><x:c>t</x:c></x:row>\n")},
        Caso{"ReferenciaInvalidaAoFundo",
             Planilha(300, 250, "<x:row>\n<x:c><x:v>1 &naoexiste; 2</x:v></x:c></x:row>")},
        Caso{"ReferenciaInvalidaEmConteudoPulado",
             Planilha(300, 250, "<x:row>\n<pula><x:v>1 &naoexiste; 2</x:v></pula></x:row>")},
        Caso{"EtiquetaMalFormadaAoFundo", Planilha(300, 260, "<x:row r='260'>\n<x:c r=A1/></x:row>")},
        Caso{"PrefixoDesconhecidoAoFundo", Planilha(300, 260, "<x:row>\n<y:c/></x:row>")},
        Caso{"PrefixoDesconhecidoEmConteudoPulado",
             Planilha(300, 260, "<x:row>\n<pula><y:c/></pula></x:row>")},
        Caso{"FimDeOutroElemento", Planilha(300, 210, "<x:row></x:c></x:row>")},
        Caso{"ComentarioSemFim", Planilha(300, 210, "<x:row><!-- </x:row>")},
        Caso{"ParaNoMeio", Planilha(300, 170, "<x:row><x:c/><para/><x:c/></x:row>\n")},
        Caso{"ErroDoManipuladorNoMeio", Planilha(300, 180, "<x:row><x:c/><falha/></x:row>\n")},
        Caso{"DoisErrosOPrimeiroVale",
             Planilha(300, 180,
                      "<x:row><falha/></x:row>" + std::string(2000, ' ') + "<x:row>&nao;</x:row>\n")},
        Caso{"CopiaQueNaoLeSozinha", Planilha(300, 190, "<x:row><dep/><x:c>d</x:c></x:row>\n")},
        Caso{"LinhaSemFim", Planilha(300, 299, "<x:row><x:c/>")}),
    [](const testing::TestParamInfo<Caso>& info) { return info.param.nome; });

}  // namespace
}  // namespace caldoria::workbook::xml
