/*
 * Feeds small documents to the XML reader and compares what its handler receives with an expected
 * string, or checks the exception and the line it carries. A recording handler turns the events
 * into one line of text, so a whole reading can be compared at once. The helpers build handler and
 * reader, feed the document in blocks of a chosen size and then call Terminar, which raises the
 * errors that only the end of input reveals. Most documents are read with several block sizes,
 * because where a block ends must not change the outcome.
 */
#include "platform/workbook/xml/LeitorXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace caldoria::workbook::xml {
namespace {

const std::string kPrincipal = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Names in this namespace are expected under the same letter P as those of kPrincipal, so a
// handler need not tell the two apart.
const std::string kEstrita = "http://purl.oclc.org/ooxml/spreadsheetml/main";
const std::string kRelacoes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Writes what it receives as one line: "<P:c r=A1>" for an element (P the namespace's letter),
// "</>" for its end, "[...]" for the text inside it.
class Gravador final : public ManipuladorXml {
 public:
  // A predicate left null is not called, so a default Gravador reads everything. Both receive the
  // local name alone, whatever its namespace.
  explicit Gravador(std::function<bool(std::string_view)> pararEm = nullptr,
                    std::function<bool(std::string_view)> pularEm = nullptr)
      : pararEm_(std::move(pararEm)), pularEm_(std::move(pularEm)) {}

  void Inicio(NomeXml nome, Atributos atributos) override {
    // Text gathered since the previous event must be written before the new tag, or "t<b/>" would
    // show the text after the element it precedes.
    Descarregar();
    // Indexed by the numeric value of the namespace, so the letters must stay in the order of its
    // enumerators, with one for each. N, at zero, stands for a name in no namespace.
    static constexpr char kLetras[] = "NPRKODTXMCE";
    saida += "<" + std::string(1, kLetras[static_cast<int>(nome.espaco)]) + ":" + std::string(nome.local);
    for (const AtributoXml& a : atributos)
      saida += " " + std::string(1, kLetras[static_cast<int>(a.nome.espaco)]) + ":" +
               std::string(a.nome.local) + "=" + std::string(a.valor);
    saida += ">";
    // The reader appends text straight into texto_, up to the limit given to its constructor; no
    // event announces it. Descarregar has just emptied the string, so what it holds next came
    // after this tag.
    alvo_ = &texto_;
    if (pararEm_ && pararEm_(nome.local)) Parar();
    if (pularEm_ && pularEm_(nome.local)) Pular();
  }
  void Fim() override {
    Descarregar();
    saida += "</>";
  }

  std::string saida;

 private:
  // Writes nothing for empty text, so "<a></a>" gives "<N:a></>" with no brackets. Text cut by a
  // comment or a CDATA section stays one run, since neither causes an event: "t<!---->u" gives
  // "[tu]".
  void Descarregar() {
    if (!texto_.empty()) saida += "[" + texto_ + "]";
    texto_.clear();
  }
  std::string texto_;
  std::function<bool(std::string_view)> pararEm_, pularEm_;
};

// Reads the document whole, or fed `passo` bytes at a time.
std::string Ler(const std::string& documento, size_t passo = std::string::npos, size_t maxTexto = 1000) {
  // The recorder is declared before the reader that refers to it, so it is destroyed after it.
  Gravador gravador;
  LeitorXml leitor(gravador, maxTexto);
  // With the default passo, substr takes the whole document and adding npos to i = 0 ends the loop
  // after one turn. A passo of zero would never advance. An empty document does not enter the loop
  // at all, so its outcome comes from Terminar alone.
  for (size_t i = 0; i < documento.size(); i += passo)
    leitor.Ler(std::string_view(documento).substr(i, passo));
  leitor.Terminar();
  return gravador.saida;
}

// The name becomes part of the test's name, so it must be unique in the list and use only letters,
// digits and underscores. The expected text is in the notation of Gravador.
struct CasoValido {
  const char* nome;
  std::string documento;
  std::string esperado;
};

class XmlValido : public testing::TestWithParam<CasoValido> {};

// Every document is also read one byte at a time, so that each piece of markup, reference and line
// end is cut by the end of a block somewhere.
TEST_P(XmlValido, DaOsMesmosEventosInteiroOuAosPedacos) {
  const CasoValido& caso = GetParam();
  EXPECT_EQ(Ler(caso.documento), caso.esperado);
  EXPECT_EQ(Ler(caso.documento, 1), caso.esperado);
  // Seven is odd, so in the UTF-16 documents some blocks also end between the two bytes of a code
  // unit.
  EXPECT_EQ(Ler(caso.documento, 7), caso.esperado);
}

// The UTF-16 strings carry an explicit length because their zero bytes would otherwise end them:
// 22 bytes are the two of the mark and ten code units, where D83D DE00 is a pair that becomes the
// four UTF-8 bytes of U+1F600. In FinsDeLinha, "\r\n" and a lone "\r" become "\n" in text and a
// space in an attribute, while "&#13;" stays a carriage return in both. An attribute without
// prefix is in no namespace even when its element has one, hence "N:r=A1" inside "P:c".
INSTANTIATE_TEST_SUITE_P(
    Documentos, XmlValido,
    testing::Values(
        CasoValido{
            "NomesPorEspacoENaoPorPrefixo",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<x:worksheet xmlns:x=\"" +
                kPrincipal + "\" xmlns:r=\"" + kRelacoes +
                "\"><x:c r=\"A1\" r:id=\"rId7\"/><c/><y:c xmlns:y=\"" + kEstrita + "\"/></x:worksheet>",
            "<P:worksheet><P:c N:r=A1 R:id=rId7></><N:c></><P:c></></>"},
        CasoValido{"EspacosPadraoAninhadosEDesfeitos",
                   "<a xmlns=\"" + kPrincipal + "\"><b xmlns=\"urn:outro\"><c/></b><d xmlns=\"\"/><e/></a>",
                   "<P:a><O:b><O:c></></><N:d></><P:e></></>"},
        // The same names again, once their prefix is bound elsewhere, and once it is bound back.
        CasoValido{"MesmoNomeEmOutroEspaco",
                   "<p:a xmlns:p=\"" + kPrincipal +
                       "\" p:x=\"1\" x=\"2\"><p:a xmlns:p=\"urn:outro\" p:x=\"3\"/>"
                       "<p:a p:x=\"4\"/><x xmlns=\"" +
                       kPrincipal + "\" x=\"5\"/></p:a>",
                   "<P:a P:x=1 N:x=2><O:a O:x=3></><P:a P:x=4></><P:x N:x=5></></>"},
        CasoValido{"ReferenciasEmTextoEAtributos",
                   "<a b=\"&lt;&amp;&#x41;&#66;&quot;&apos;\">x &lt; y &gt; &#233;&#x1F600;</a>",
                   "<N:a N:b=<&AB\"'>[x < y > \xC3\xA9\xF0\x9F\x98\x80]</>"},
        CasoValido{"ReferenciasComZerosAEsquerda", "<a b=\"&#x00000000041;\">&#000000000066;</a>",
                   "<N:a N:b=A>[B]</>"},
        CasoValido{"CdataSemReferencias", "<a>1<![CDATA[<b>&amp;]]]]>2</a>", "<N:a>[1<b>&amp;]]2]</>"},
        CasoValido{"FinsDeLinha", "<a b=\"1\t2\n3\r\n4&#13;5\">x\r\ny\rz&#13;<![CDATA[p\r\nq]]></a>",
                   "<N:a N:b=1 2 3 4\r5>[x\ny\nz\rp\nq]</>"},
        CasoValido{
            "ComentariosEInstrucoesSaoPulados",
            "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- antes --><a><!-- x > y -- --><?pi <b>?>t<!---->u</a>"
            "<!-- depois -->\n<?fim?>",
            "<N:a>[tu]</>"},
        CasoValido{"AspasEEspacosNasEtiquetas", "<a  b = 'x>\"y'\tc=\"'\" ></a >",
                   "<N:a N:b=x>\"y N:c='></>"},
        CasoValido{"EtiquetasVaziasEProfundas", "<a><b><c><d/></c></b></a>",
                   "<N:a><N:b><N:c><N:d></></></></>"},
        CasoValido{"Utf16ComMarca", std::string("\xFF\xFE<\0a\0>\0\xE9\0=\xD8\x00\xDE<\0/\0a\0>\0", 22),
                   "<N:a>[\xC3\xA9\xF0\x9F\x98\x80]</>"},
        CasoValido{"Utf16BigEndianSemMarca", std::string("\0<\0?\0x\0m\0l\0 \0?\0>\0<\0a\0/\0>", 24),
                   "<N:a></>"},
        CasoValido{"Latin1Declarado", "<?xml version='1.0' encoding='ISO-8859-1'?><a n=\"\xE9\">\xE7\x80</a>",
                   "<N:a N:n=\xC3\xA9>[\xC3\xA7\xC2\x80]</>"},
        CasoValido{"Windows1252Declarado", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80\xE7</a>",
                   "<N:a>[\xE2\x82\xAC\xC3\xA7]</>"},
        // Names and values longer than the sixteen bytes looked at together, with what ends or
        // changes them before, at and past the sixteenth.
        CasoValido{
            "NomesEValoresLongos",
            "<elemento-muito_longo.de-nome123 atributo.com-nome_comprido99=\"um valor longo sem nada "
            "de especial\" nome-longo-com-acentua\xC3\xA7\xC3\xA3o='valor longo com &amp; depois' "
            "quinze-bytes-ab=\"dezesseis bytes\tdepois do tab\" x=\"0123456789abcdef\">"
            "<outro-elemento-de-nome-longo/></elemento-muito_longo.de-nome123>",
            "<N:elemento-muito_longo.de-nome123 N:atributo.com-nome_comprido99=um valor longo sem nada "
            "de especial N:nome-longo-com-acentua\xC3\xA7\xC3\xA3o=valor longo com & depois "
            "N:quinze-bytes-ab=dezesseis bytes depois do tab N:x=0123456789abcdef>"
            "<N:outro-elemento-de-nome-longo></></>"}),
    [](const testing::TestParamInfo<CasoValido>& info) { return info.param.nome; });

TEST(LeitorXml, TextoLongoParaNoLimiteDoAlvo) {
  const std::string texto(5000, 'x');
  // Blocks of 64 against a limit of 100 make the limit fall inside the second block, which adds
  // only 36 characters. The surplus is dropped without an error and the end tag still arrives.
  EXPECT_EQ(Ler("<a>" + texto + "</a>", 64, 100), "<N:a>[" + std::string(100, 'x') + "]</>");
}

TEST(LeitorXml, OManipuladorParaALeitura) {
  Gravador gravador([](std::string_view nome) { return nome == "b"; });
  LeitorXml leitor(gravador, 100);
  // Stopping at the start of b means not even its own end is reported, although "<b/>" closes
  // itself. Later blocks are refused without being parsed, so the malformed one does not throw,
  // and Terminar accepts that a is still open.
  EXPECT_FALSE(leitor.Ler("<a><b/><c>"));
  EXPECT_FALSE(leitor.Ler("nem XML </x>"));
  leitor.Terminar();
  EXPECT_EQ(gravador.saida, "<N:a><N:b>");
}

// Reads the document passing over the content of every element named "p".
std::string LerPulandoP(const std::string& documento, size_t passo) {
  // The start of p is recorded before the skip begins, so its attributes are still seen.
  Gravador gravador(nullptr, [](std::string_view nome) { return nome == "p"; });
  LeitorXml leitor(gravador, 1000);
  for (size_t i = 0; i < documento.size(); i += passo)
    leitor.Ler(std::string_view(documento).substr(i, passo));
  leitor.Terminar();
  return gravador.saida;
}

// Content passed over reaches neither the handler nor the target: not its elements, whatever
// their attributes hold, nor its text, comments or CDATA; its markup must still nest.
TEST(LeitorXml, ConteudoPuladoNaoChegaAoManipulador) {
  // The skipped part holds false ends: "</p>" inside CDATA and inside an instruction, ">" and "/>"
  // inside quoted values. It also nests another p, whose end must not finish the skip. The outer p
  // still gets its "</>", and "depois" shows that recording resumes right after it.
  const std::string documento =
      "<a><p x=\"1 > 2\" y='\"/>'><q><r/>texto &amp; mais<!-- <s> --><![CDATA[</p>]]><?pi </p>?></q>"
      "<p><t a=\"b\"/><elemento-de-nome-longo atributo-de-nome-longo=\"um valor > longo\" "
      "outro-atributo='com \"aspas\" e > no meio, bem longo'/></p></p >depois<p/><b>fim</b></a>";
  for (const size_t passo : {std::string::npos, size_t{1}, size_t{3}, size_t{7}})
    EXPECT_EQ(LerPulandoP(documento, passo),
              "<N:a><N:p N:x=1 > 2 N:y=\"/>></>[depois]<N:p></><N:b>[fim]</></>")
        << passo;
  // Skipped content must still fail on a wrong end tag, on an element left open when its parent
  // ends, and at the end of input; the third case leaves a quote open in the tag of p itself.
  for (const std::string& invalido : {std::string("<a><p><q></r></p></a>"), std::string("<a><p><q></p></a>"),
                                      std::string("<a><p x=\"1></p></a>"), std::string("<a><p><q>")}) {
    for (const size_t passo : {std::string::npos, size_t{1}}) {
      EXPECT_THROW(LerPulandoP(invalido, passo), XmlInvalido) << invalido << " passo " << passo;
    }
  }
}

// linha counts from 1 and is the line the exception must carry.
struct CasoInvalido {
  const char* nome;
  std::string documento;
  uint64_t linha;
};

class XmlInvalidoTest : public testing::TestWithParam<CasoInvalido> {};

TEST_P(XmlInvalidoTest, FalhaNaLinhaDoErroInteiroOuAosPedacos) {
  const CasoInvalido& caso = GetParam();
  for (const size_t passo : {std::string::npos, size_t{1}, size_t{5}}) {
    try {
      Ler(caso.documento, passo);
      // Reached only if Ler returned normally. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "leu sem falhar, com passo " << passo;
    } catch (const XmlInvalido& erro) {
      EXPECT_EQ(erro.linha, caso.linha) << "passo " << passo;
    }
  }
}

// An error inside a tag is reported at the line where the tag starts: in MenorEmAtributoLongo the
// "<" is on the second line, yet 1 is expected. An element left open is reported where the input
// ends, so SemFim gives 2. Utf16Cortado has 11 bytes, which leaves half a code unit after the last
// whole one.
INSTANTIATE_TEST_SUITE_P(
    Documentos, XmlInvalidoTest,
    testing::Values(CasoInvalido{"Vazio", "", 1}, CasoInvalido{"SoEspacos", " \n ", 2},
                    CasoInvalido{"FimDiferenteDoInicio", "<a>\n\n</b>", 3},
                    CasoInvalido{"SemFim", "<a>\n<b></b>", 2}, CasoInvalido{"FimSemInicio", "</a>", 1},
                    CasoInvalido{"TextoForaDaRaiz", "<a/>\nx", 2}, CasoInvalido{"DuasRaizes", "<a/><b/>", 1},
                    CasoInvalido{"EntidadeDesconhecida", "<a>&nbsp;</a>", 1},
                    CasoInvalido{"ReferenciaSemFim", "<a>&amp</a>", 1},
                    CasoInvalido{"CaractereProibido", "<a b=\"&#0;\"/>", 1},
                    CasoInvalido{"AtributosSemEspaco", "<a b=\"1\"c=\"2\"/>", 1},
                    CasoInvalido{"AtributoSemAspas", "<a b=1/>", 1},
                    CasoInvalido{"MenorEmAtributo", "<a b=\"<\"/>", 1},
                    CasoInvalido{"MenorEmAtributoLongo", "<a b=\"um valor bem longo\n com < no meio\"/>", 1},
                    CasoInvalido{"NomeLongoSemFim", "<a>\n<elemento-de-nome-bem-longo atributo-longo", 2},
                    CasoInvalido{"PrefixoNaoDeclarado", "<p:a/>", 1},
                    CasoInvalido{"PrefixoDesfeito", "<a xmlns:p=\"\"/>", 1},
                    // A qualified name is a prefix and a local name, neither empty nor with a colon.
                    CasoInvalido{"DeclaracaoSemPrefixo", "<a xmlns:=\"urn:x\"/>", 1},
                    CasoInvalido{"DeclaracaoComDoisPontos", "<a xmlns:p:q=\"urn:x\"/>", 1},
                    CasoInvalido{"ElementoSemPrefixo", "<:a/>", 1},
                    CasoInvalido{"ElementoSemNomeLocal", "<a xmlns:a=\"urn:x\"><a:/></a>", 1},
                    CasoInvalido{"ElementoComDoisPontos", "<a:b:c xmlns:a=\"urn:x\"/>", 1},
                    CasoInvalido{"AtributoSemPrefixo", "<a :b=\"1\"/>", 1},
                    CasoInvalido{"AtributoSemNomeLocal", "<a xmlns:b=\"urn:x\" b:=\"1\"/>", 1},
                    CasoInvalido{"ComentarioSemFim", "<a/><!-- ", 1},
                    CasoInvalido{"CdataForaDaRaiz", "<![CDATA[x]]><a/>", 1},
                    CasoInvalido{"MarcaSemNome", "<a>< b/></a>", 1},
                    CasoInvalido{"Utf16Cortado", std::string("\xFF\xFE<\0a\0/\0>\0\0", 11), 1},
                    CasoInvalido{"Utf16SurrogateSolto", std::string("\xFF\xFE<\0a\0>\0\n\0\x00\xDC", 12), 2},
                    // A syntax error comes before bad code units further on, read whole or in blocks.
                    CasoInvalido{"Utf16ErroAntesDeSurrogateSolto",
                                 std::string("\xFF\xFE<\0a\0>\0<\0/\0b\0>\0\n\0\x00\xD8\x00\xD8", 22), 1}),
    [](const testing::TestParamInfo<CasoInvalido>& info) { return info.param.nome; });

TEST(LeitorXml, RecusaDoctypeECodificacaoDesconhecida) {
  EXPECT_THROW(Ler("<!DOCTYPE a [<!ENTITY x \"xx\">]><a>&x;</a>"), XmlComDoctype);
  try {
    Ler("<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?><a/>");
    ADD_FAILURE();
  } catch (const XmlCodificacaoDesconhecida& erro) {
    // The exception carries the encoding's name as the document declares it.
    EXPECT_EQ(erro.nome, "EBCDIC-US");
  }
}

// What the reader keeps is bounded whatever the input claims: nesting and unfinished markup fail
// once past their limits instead of growing without end.
TEST(LeitorXml, LimitaOQueGuarda) {
  std::string fundo;
  // The inclusive bound opens kMaxNiveis + 1 elements, one past the limit.
  for (size_t i = 0; i <= LeitorXml::kMaxNiveis; ++i) fundo += "<a>";
  EXPECT_THROW(Ler(fundo, 4096), XmlInvalido);

  Gravador gravador;
  LeitorXml leitor(gravador, 100);
  leitor.Ler("<a b=\"");
  const std::string bloco(1 << 20, 'x');
  // Dividing and adding one block feeds more than kMaxMarca bytes whatever the remainder, all
  // inside one attribute value whose quote never closes. The loop is inside the macro because the
  // throw may come at any of the blocks.
  EXPECT_THROW(for (size_t i = 0; i <= LeitorXml::kMaxMarca / bloco.size(); ++i) leitor.Ler(bloco),
               XmlInvalido);

  // a comment or a text is no markup: any length streams through
  Gravador outro;
  // The same volume goes through twice, first as a comment and then as the text of b. Only ten
  // characters of the text are kept, as the limit of 10 says, and nothing of the comment.
  LeitorXml longo(outro, 10);
  longo.Ler("<a><!--");
  for (size_t i = 0; i <= LeitorXml::kMaxMarca / bloco.size(); ++i) longo.Ler(bloco);
  longo.Ler("--><b>");
  for (size_t i = 0; i <= LeitorXml::kMaxMarca / bloco.size(); ++i) longo.Ler(bloco);
  longo.Ler("</b></a>");
  longo.Terminar();
  EXPECT_EQ(outro.saida, "<N:a><N:b>[xxxxxxxxxx]</></>");
}

// What reading gives, events or the line of the error, for the property below.
std::string Resultado(const std::string& documento, size_t passo) {
  // Turns each expected failure into a string so that two readings compare with a plain equality.
  // Events received before a failure are lost with the recorder inside Ler, so failed readings are
  // compared by kind and, for invalid XML, by line.
  try {
    return Ler(documento, passo);
  } catch (const XmlInvalido& erro) {
    return "invalido na linha " + std::to_string(erro.linha);
  } catch (const XmlComDoctype&) {
    return "doctype";
  } catch (const XmlCodificacaoDesconhecida&) {
    return "codificacao";
  }
}

// Damaged copies of a worksheet (bytes changed, dropped or repeated) each end in the same events or
// the same error whether read whole or in pieces, and none crashes or hangs.
TEST(LeitorXml, DocumentosDanificadosDaoOMesmoResultadoInteirosOuAosPedacos) {
  const std::string original =
      "<?xml version=\"1.0\"?>\n<x:worksheet xmlns:x=\"" + kPrincipal + "\" xmlns:r=\"" + kRelacoes +
      "\">\r\n<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>"
      "a &amp; b&#233;</x:t></x:is></x:c><x:c r=\"B1\"><x:v>1.5</x:v></x:c><!-- nota -->"
      "<x:c r:id='7'><![CDATA[<c>]]></x:c></x:row></x:sheetData></x:worksheet>";
  const std::string simbolos = "<>/&;#=\"'!?[]- \r\nx:";
  // The fixed seed repeats the same sequence on each run with the same standard library.
  std::mt19937 aleatorio(20261215);
  for (int n = 0; n < 3000; ++n) {
    std::string documento = original;
    // One to three changes remove at most 24 bytes, far fewer than the original has, so the
    // document never becomes empty and size() - 1 below cannot wrap around.
    for (int k = std::uniform_int_distribution(1, 3)(aleatorio); k > 0; --k) {
      const size_t i = std::uniform_int_distribution<size_t>(0, documento.size() - 1)(aleatorio);
      switch (aleatorio() % 3) {
        case 0:
          documento[i] = simbolos[aleatorio() % simbolos.size()];
          break;
        case 1:
          // Erasing, like the substr below, stops at the end of the string when fewer than the
          // chosen one to eight bytes remain.
          documento.erase(i, 1 + aleatorio() % 8);
          break;
        default:
          documento.insert(i, documento.substr(i, 1 + aleatorio() % 8));
      }
    }
    // The whole reading is the reference, valid or not; what matters is that readings in blocks of
    // 1 and 13 bytes agree with it.
    const std::string inteiro = Resultado(documento, std::string::npos);
    EXPECT_EQ(Resultado(documento, 1), inteiro) << documento;
    EXPECT_EQ(Resultado(documento, 13), inteiro) << documento;
  }
}

}  // namespace
}  // namespace caldoria::workbook::xml
