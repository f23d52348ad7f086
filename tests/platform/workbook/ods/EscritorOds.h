#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/workbook/PacoteDeTeste.h"

// OpenDocument spreadsheets written by the tests, as LibreOffice writes them: a package whose first
// entry is the mimetype, stored, then the manifest and content.xml; or the same body as one flat
// document. The tests give the tables' markup.
namespace caldoria::test {

inline const std::string kNamespacesOds =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
inline const std::string kMimetypeOds = "application/vnd.oasis.opendocument.spreadsheet";

// A table of rows (<table:table-row> elements), with LibreOffice's column declaration in front.
inline std::string TabelaOds(const std::string& nome, const std::string& linhas) {
  return "<table:table table:name=\"" + nome +
         "\"><table:table-column table:number-columns-repeated=\"1024\"/>" + linhas + "</table:table>";
}

// A row of the cells given, filled up to LibreOffice's 1,024 columns with one empty repeat.
inline std::string LinhaOds(const std::string& celulas, int repetida = 1) {
  return "<table:table-row" +
         (repetida > 1 ? " table:number-rows-repeated=\"" + std::to_string(repetida) + "\"" : std::string()) +
         ">" + celulas + "<table:table-cell table:number-columns-repeated=\"1000\"/></table:table-row>";
}

// A text (UTF-8) as LibreOffice writes it in paragraphs: one a line, white space that XML would
// fold marked with text:s and text:tab, the markup characters escaped.
inline std::string ParagrafosOds(const std::string& texto) {
  std::string xml = "<text:p>";
  size_t espacos = 0;
  bool inicio = true;
  const auto descarregar = [&] {
    const size_t marcados = inicio ? espacos : espacos - 1;
    if (!inicio && espacos > 0) xml += ' ';
    if (marcados == 1) xml += "<text:s/>";
    if (marcados > 1) xml += "<text:s text:c=\"" + std::to_string(marcados) + "\"/>";
    espacos = 0;
  };
  for (const char c : texto) {
    if (c == ' ') {
      ++espacos;
      continue;
    }
    if (espacos > 0) descarregar();
    inicio = c == '\n';
    if (c == '\n')
      xml += "</text:p><text:p>";
    else if (c == '\t')
      xml += "<text:tab/>";
    else if (c == '&')
      xml += "&amp;";
    else if (c == '<')
      xml += "&lt;";
    else if (c == '>')
      xml += "&gt;";
    else
      xml += c;
  }
  if (espacos > 0) descarregar();
  return xml + "</text:p>";
}

inline std::string TextoOds(const std::string& texto) {
  return "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">" +
         ParagrafosOds(texto) + "</table:table-cell>";
}

inline std::string NumeroOds(const std::string& valor) {
  return "<table:table-cell office:value-type=\"float\" office:value=\"" + valor +
         "\" calcext:value-type=\"float\"><text:p>" + valor + "</text:p></table:table-cell>";
}

// The rows LibreOffice writes below the last one used, down to the sheet's 1,048,576th.
inline std::string LinhasVaziasAteOFim(int usadas) {
  return "<table:table-row table:number-rows-repeated=\"" + std::to_string(1048576 - usadas) +
         "\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>";
}

// content.xml holding these tables.
inline std::string ConteudoOds(const std::string& tabelas) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + kNamespacesOds +
         " office:version=\"1.3\"><office:automatic-styles/><office:body><office:spreadsheet>" + tabelas +
         "<table:named-expressions/></office:spreadsheet></office:body></office:document-content>";
}

inline std::string ManifestoOds(const std::string& entradas = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
         "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
         "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" +
         kMimetypeOds +
         "\"/><manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>" +
         entradas + "</manifest:manifest>";
}

// The parts of a package holding `conteudo` as its content.xml.
inline Partes PartesOds(const std::string& conteudo) {
  return {{"mimetype", kMimetypeOds}, {"META-INF/manifest.xml", ManifestoOds()}, {"content.xml", conteudo}};
}

inline void GravarOds(const std::string& caminho, const std::string& tabelas) {
  GravarZip(caminho, PartesOds(ConteudoOds(tabelas)));
}

// A flat document (fods) holding these tables.
inline std::string FodsDe(const std::string& tabelas) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document " + kNamespacesOds +
         " office:version=\"1.3\" office:mimetype=\"" + kMimetypeOds +
         "\"><office:meta><dc:title>Lista</dc:title></office:meta><office:settings/><office:styles/>"
         "<office:body><office:spreadsheet>" +
         tabelas + "</office:spreadsheet></office:body></office:document>\n";
}

// A product list as an operator keeps it in LibreOffice: eight heading rows, then one product a row
// with the description in column 3 and the price in column 6, as a number when it is one.
inline std::string TabelaListaDeProdutosOds(
    const std::vector<std::pair<std::string, std::string>>& produtos) {
  std::string linhas;
  for (int i = 1; i <= 8; ++i) linhas += LinhaOds(TextoOds("Cabecalho " + std::to_string(i)));
  for (const auto& [descricao, preco] : produtos) {
    const bool numero = !preco.empty() && preco.find_first_not_of("0123456789.") == std::string::npos;
    linhas += LinhaOds(TextoOds("c1") + TextoOds("c2") + TextoOds(descricao) + TextoOds("c4") +
                       TextoOds("c5") + (numero ? NumeroOds(preco) : TextoOds(preco)));
  }
  return TabelaOds("Produtos", linhas + LinhasVaziasAteOFim(8 + static_cast<int>(produtos.size())));
}

}  // namespace caldoria::test
