/*
 * Streams cells into a plain XML scratch file and, at the end, zips it with three small constant
 * parts into an OpenDocument spreadsheet. Texto and Numero both go through IrPara, which closes
 * the previous row, fills the gaps and opens the wanted row before the cell itself is printed.
 * linha_, coluna_ and linhaAberta_ hold the position in the output; nothing already written is
 * revisited, so cells must come in ascending row and column order. Fechar comes last, to complete
 * the sheet and pack it, and the destructor then removes the scratch file.
 */
#include "DestinoOds.h"

#include <zip.h>

#include <chrono>
#include <cstring>

namespace {

// kInicio spells the same width as a literal 1024 in its table-column element, so the two have to
// change together.
constexpr uint16_t kColunas = 1024;

// Everything up to the first row, with the table and its enclosing elements left open for kFim to
// close. The row and cell code refers to these styles by name: ro1 for rows, ce1 for money through
// N4, ce2 for dates through N37.
const char* const kInicio =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
    "office:version=\"1.3\"><office:automatic-styles>"
    "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties "
    "fo:break-before=\"auto\" style:column-width=\"2.258cm\"/></style:style>"
    "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties "
    "style:row-height=\"0.452cm\" fo:break-before=\"auto\" "
    "style:use-optimal-row-height=\"true\"/></style:style>"
    "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Default\">"
    "<style:table-properties table:display=\"true\" style:writing-mode=\"lr-tb\"/></style:style>"
    "<number:number-style style:name=\"N4\"><number:number number:decimal-places=\"2\" "
    "number:min-decimal-places=\"2\" number:min-integer-digits=\"1\" number:grouping=\"true\"/>"
    "</number:number-style>"
    "<number:date-style style:name=\"N37\" number:automatic-order=\"true\"><number:day "
    "number:style=\"long\"/>"
    "<number:text>/</number:text><number:month number:style=\"long\"/><number:text>/</number:text>"
    "<number:year number:style=\"long\"/></number:date-style>"
    "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:parent-style-name=\"Default\" "
    "style:data-style-name=\"N4\"/>"
    "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:parent-style-name=\"Default\" "
    "style:data-style-name=\"N37\"/>"
    "</office:automatic-styles><office:body><office:spreadsheet>"
    "<table:calculation-settings table:automatic-find-labels=\"false\"/>"
    "<table:table table:name=\"Produtos\" table:style-name=\"ta1\">"
    "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"1024\" "
    "table:default-cell-style-name=\"Default\"/>";
const char* const kFim =
    "</table:table><table:named-expressions/></office:spreadsheet></office:body>"
    "</office:document-content>\n";

// Lists the parts that Fechar packs, apart from mimetype and the manifest itself; a part added
// there needs an entry here.
const char* const kManifesto =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>\n";

const char* const kMeta =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" office:version=\"1.3\"><office:meta>"
    "<meta:generator>write_reading_workbook</meta:generator><meta:document-statistic meta:table-count=\"1\"/>"
    "</office:meta></office:document-meta>\n";

// The text of a number as Calc shows it under a decimal comma.
std::string Mostrado(double valor, DestinoLeitura::Formato formato) {
  char texto[64];
  if (formato == DestinoLeitura::Formato::Moeda) {
    // For 1234.56 the text is "1234.56", cut at the point into "1234" and "56" and joined again as
    // "1.234,56". The cut needs snprintf to write a point, so LC_NUMERIC must be the C locale.
    std::snprintf(texto, sizeof texto, "%.2f", valor);
    std::string inteiro(texto, std::strchr(texto, '.') - texto), agrupado;
    for (size_t i = 0; i < inteiro.size(); ++i) {
      // A separator goes in wherever the digits still to come are a multiple of three; i > 0 keeps
      // one from leading the number, as it would in "123".
      if (i > 0 && (inteiro.size() - i) % 3 == 0) agrupado += '.';
      agrupado += inteiro[i];
    }
    return agrupado + "," + (std::strchr(texto, '.') + 1);
  }
  // Fifteen significant digits keep a 13-digit barcode whole, where a plain %g would turn it into
  // an exponent.
  std::snprintf(texto, sizeof texto, "%.15g", valor);
  std::string mostrado = texto;
  for (char& c : mostrado)
    if (c == '.') c = ',';
  return mostrado;
}

std::chrono::year_month_day DataDoSerial(double serial) {
  using namespace std::chrono;
  // Day 0 is 30 December 1899, so serial 40179 becomes 1 January 2010. The cast drops any
  // fraction, that is, the time of day.
  return year_month_day{sys_days{1899y / December / 30} + days{static_cast<int>(serial)}};
}

}  // namespace

DestinoOds::DestinoOds(const std::string& caminho) : caminho_(caminho), conteudo_(caminho + ".content.xml") {
  saida_ = std::fopen(conteudo_.c_str(), "wb");
  if (saida_) std::fputs(kInicio, saida_);
}

DestinoOds::~DestinoOds() {
  if (saida_) std::fclose(saida_);
  // Runs whether or not Fechar succeeded, so the scratch file does not outlive the object. It
  // cannot go sooner, because zip_close still reads it.
  std::remove(conteudo_.c_str());
}

void DestinoOds::LinhasVazias(uint32_t quantas) {
  if (quantas == 0) return;
  std::fputs("<table:table-row table:style-name=\"ro1\"", saida_);
  // A single row goes without the repeat attribute, whose default is 1.
  if (quantas > 1) std::fprintf(saida_, " table:number-rows-repeated=\"%u\"", quantas);
  std::fprintf(saida_, "><table:table-cell table:number-columns-repeated=\"%u\"/></table:table-row>",
               kColunas);
}

void DestinoOds::FecharLinha() {
  if (!linhaAberta_) return;
  // coluna_ is the next free column, so a row ending at column 11 has 12 here and gets 1024 - 12 =
  // 1012 empty cells. A full row gets none.
  if (coluna_ < kColunas)
    std::fprintf(saida_, "<table:table-cell table:number-columns-repeated=\"%u\"/>", kColunas - coluna_);
  std::fputs("</table:table-row>", saida_);
  linhaAberta_ = false;
  ++linha_;
}

// Brings the output to just before the given cell; the caller must then print exactly one cell,
// which coluna_ already counts on return.
void DestinoOds::IrPara(uint32_t linha, uint16_t coluna) {
  if (linhaAberta_ && linha != linha_) FecharLinha();
  if (!linhaAberta_) {
    // With no row open, linha_ is the next unwritten row, so the difference is the rows skipped:
    // after rows 0 and 1, a cell in row 3 gives 3 - 2 = 1. The subtraction is unsigned, so an
    // earlier row would wrap to a huge count.
    LinhasVazias(linha - linha_);
    std::fputs("<table:table-row table:style-name=\"ro1\">", saida_);
    linha_ = linha;
    coluna_ = 0;
    linhaAberta_ = true;
  }
  // If column 6 was the last written, coluna_ is 7: a cell in column 8 leaves one plain empty
  // cell, and one in column 10 a repeat of 3.
  if (coluna > coluna_ + 1)
    std::fprintf(saida_, "<table:table-cell table:number-columns-repeated=\"%u\"/>", coluna - coluna_);
  else if (coluna > coluna_)
    std::fputs("<table:table-cell/>", saida_);
  coluna_ = coluna + 1;
}

void DestinoOds::Texto(uint32_t linha, uint16_t coluna, const char* utf8) {
  IrPara(linha, coluna);
  std::string escapado;
  // Only element content is written here, so quotes may stay as they are. Going byte by byte is
  // enough for UTF-8, whose multibyte characters never contain these ASCII bytes.
  for (const char* c = utf8; *c; ++c) {
    if (*c == '&')
      escapado += "&amp;";
    else if (*c == '<')
      escapado += "&lt;";
    else if (*c == '>')
      escapado += "&gt;";
    else
      escapado += *c;
  }
  std::fprintf(
      saida_,
      "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>%s</text:p>"
      "</table:table-cell>",
      escapado.c_str());
}

void DestinoOds::Numero(uint32_t linha, uint16_t coluna, double valor, Formato formato) {
  IrPara(linha, coluna);
  if (formato == Formato::Data) {
    const auto data = DataDoSerial(valor);
    const int ano = static_cast<int>(data.year());
    const unsigned mes = static_cast<unsigned>(data.month()), dia = static_cast<unsigned>(data.day());
    // The attribute takes the ISO order and the paragraph the shown one: serial 40179 gives
    // 2010-01-01 and 01/01/2010.
    std::fprintf(
        saida_,
        "<table:table-cell table:style-name=\"ce2\" office:value-type=\"date\" "
        "office:date-value=\"%04d-%02u-%02u\" calcext:value-type=\"date\"><text:p>%02u/%02u/%04d</text:p>"
        "</table:table-cell>",
        ano, mes, dia, dia, mes, ano);
    return;
  }
  // office:value keeps the decimal point that XML expects; only the paragraph carries the comma
  // text from Mostrado.
  std::fprintf(
      saida_,
      "<table:table-cell%s office:value-type=\"float\" office:value=\"%.15g\" calcext:value-type=\"float\">"
      "<text:p>%s</text:p></table:table-cell>",
      formato == Formato::Moeda ? " table:style-name=\"ce1\"" : "", valor, Mostrado(valor, formato).c_str());
}

bool DestinoOds::Fechar() {
  if (!saida_) {
    std::fprintf(stderr, "cannot create %s\n", conteudo_.c_str());
    return false;
  }
  // Must precede the padding, since closing the row moves linha_ past it. A list of 50,000 rows
  // then leaves 1,048,576 - 50,000 = 998,576 empty ones, and a full sheet leaves 0, for which
  // nothing is written.
  FecharLinha();
  LinhasVazias(kMaxLinhasLeitura - linha_);
  std::fputs(kFim, saida_);
  // Closing flushes the buffered XML before libzip reads the file by name; the null that follows
  // keeps the destructor from closing it twice.
  const bool escrito = std::fclose(saida_) == 0;
  saida_ = nullptr;
  int erro = 0;
  zip_t* zip = escrito ? zip_open(caminho_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro) : nullptr;
  if (!zip) {
    std::fprintf(stderr, "cannot write %s\n", caminho_.c_str());
    return false;
  }
  // libzip neither copies nor frees a buffer passed with a last argument of 0, so the bytes must
  // last until zip_close, as the static string and the constants do.
  static const std::string kMimetype = "application/vnd.oasis.opendocument.spreadsheet";
  const auto acrescentar = [&](const char* nome, zip_source_t* fonte, bool armazenar) {
    const zip_int64_t i = zip_file_add(zip, nome, fonte, 0);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(i), armazenar ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 6);
  };
  // The mimetype first and stored, as OpenDocument asks, so that its bytes open the file.
  acrescentar("mimetype", zip_source_buffer(zip, kMimetype.data(), kMimetype.size(), 0), true);
  // The file is read only at zip_close; the length -1 takes it through to its end.
  acrescentar("content.xml", zip_source_file(zip, conteudo_.c_str(), 0, -1), false);
  acrescentar("meta.xml", zip_source_buffer(zip, kMeta, std::strlen(kMeta), 0), false);
  acrescentar("META-INF/manifest.xml", zip_source_buffer(zip, kManifesto, std::strlen(kManifesto), 0), false);
  if (zip_close(zip) != 0) {
    std::fprintf(stderr, "%s: %s\n", caminho_.c_str(), zip_strerror(zip));
    // A failed zip_close leaves the archive handle allocated, so it is released here, after its
    // error text has been printed.
    zip_discard(zip);
    return false;
  }
  return true;
}
