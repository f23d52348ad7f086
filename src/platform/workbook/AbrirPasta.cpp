#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/workbook/AbrirPasta.h"
#include "platform/workbook/csv/PastaCsv.h"
#include "platform/workbook/ods/PastaOds.h"
#include "platform/workbook/xls/PastaXls.h"
#include "platform/workbook/xlsx/PastaXlsx.h"

namespace caldoria::workbook {
namespace {

bool TerminaEm(const std::string& nome, std::string_view fim) {
  return Minusculas(nome).ends_with(fim);
}

// The first bytes past a byte order mark and white space.
std::string_view SemPreambulo(std::string_view inicio) {
  if (inicio.starts_with("\xEF\xBB\xBF")) inicio.remove_prefix(3);
  while (!inicio.empty() && static_cast<unsigned char>(inicio.front()) <= ' ') inicio.remove_prefix(1);
  return inicio;
}

// Web pages and XML spreadsheets that other programs save under an Excel name: they get a message
// that says what to do, since the name makes the operator expect a workbook.
void RecusarMarcacao(std::string_view inicio, const std::string& nome) {
  inicio = SemPreambulo(inicio);
  if (!inicio.starts_with("<")) return;
  const std::string texto = Minusculas(inicio);
  if (texto.find("<html") != std::string::npos || texto.find("<!doctype html") != std::string::npos ||
      texto.find("<table") != std::string::npos)
    throw Erro(Formatar(
        "O arquivo '%s' é uma página da web (HTML) salva com nome de planilha, não uma pasta do Excel. "
        "Abra-o no Excel e salve-o como Pasta de Trabalho do Excel (.xlsx).",
        {nome}));
  if (texto.starts_with("<?xml"))
    throw Erro(Formatar(
        "O arquivo '%s' é um documento XML (como a Planilha XML 2003 do Excel), não uma pasta do Excel. "
        "Abra-o no Excel e salve-o como Pasta de Trabalho do Excel (.xlsx).",
        {nome}));
}

// Excel 2.x, 3.0 and 4.0 saved a worksheet as a bare BIFF stream, with no compound file around it:
// a BOF record (0x0009, 0x0209 or 0x0409) whose data starts with a version and the type of sheet.
bool Excel2A4(std::string_view inicio) {
  if (inicio.size() < 8 || inicio[0] != '\x09' ||
      (inicio[1] != '\x00' && inicio[1] != '\x02' && inicio[1] != '\x04'))
    return false;
  const auto u16 = [&](size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(inicio[i]) |
                                 static_cast<unsigned char>(inicio[i + 1]) << 8);
  };
  const unsigned tamanho = u16(2), tipo = u16(6);
  // Worksheet, chart, macro sheet, or the workbook of Excel 4.0.
  return tamanho >= 4 && tamanho <= 16 &&
         (tipo == 0x0010 || tipo == 0x0020 || tipo == 0x0040 || tipo == 0x0100);
}

}  // namespace

Assinatura AssinaturaDe(std::string_view inicio) {
  inicio = inicio.substr(0, kBytesDaAssinatura);
  // A zip package's first record is a local file header, or the end record of an empty archive;
  // "PK" alone would also take a CSV whose first heading starts so.
  if (inicio.starts_with("PK\x03\x04") || inicio.starts_with("PK\x05\x06")) return Assinatura::Zip;
  if (inicio.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return Assinatura::Composto;
  return SemPreambulo(inicio).starts_with("<") ? Assinatura::Marcacao : Assinatura::Outra;
}

std::unique_ptr<Pasta> AbrirPasta(const std::string& caminho) {
  const std::string nome = NomeParaMensagens(caminho);
  std::error_code erro;
  const auto situacao = std::filesystem::status(caminho, erro);
  if (!std::filesystem::exists(situacao)) throw Erro(Formatar("O arquivo '%s' não foi encontrado.", {nome}));
  if (std::filesystem::is_directory(situacao))
    throw Erro(Formatar("'%s' é uma pasta do sistema, não um arquivo de planilha.", {nome}));
  // A device or a pipe may never end (/dev/zero) or never begin (a pipe nobody writes to), and the
  // format is told from bytes that a pipe gives only once.
  if (!std::filesystem::is_regular_file(situacao))
    throw Erro(
        Formatar("'%s' não é um arquivo comum, mas um dispositivo, um pipe ou um socket: salve a "
                 "planilha num arquivo e escolha esse arquivo.",
                 {nome}));
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo)
    throw Erro(
        Formatar("Não foi possível abrir o arquivo '%s': confira se há permissão para lê-lo.", {nome}));
  char bytes[kBytesDaAssinatura];
  arquivo.read(bytes, sizeof bytes);
  const std::string_view inicio(bytes, static_cast<size_t>(arquivo.gcount()));

  const Assinatura assinatura = AssinaturaDe(inicio);
  if (assinatura == Assinatura::Zip)
    return PacoteOpenDocument(caminho) ? AbrirOds(caminho) : AbrirXlsx(caminho);
  if (assinatura == Assinatura::Composto) return AbrirXls(caminho);
  if (Excel2A4(inicio))
    throw Erro(
        Formatar("O arquivo '%s' está no formato do Excel 2.x a 4.0, que o conversor não lê. "
                 "Abra-o no Excel e salve-o como Pasta de Trabalho do Excel (.xlsx).",
                 {nome}));
  if (TerminaEm(caminho, ".csv")) return AbrirCsv(caminho);  // an empty one is an empty worksheet
  if (inicio.empty()) throw Erro(Formatar("O arquivo '%s' está vazio.", {nome}));
  if (assinatura == Assinatura::Marcacao && OpenDocumentPlano(caminho)) return AbrirOds(caminho);
  RecusarMarcacao(inicio, nome);
  throw Erro(
      Formatar("O arquivo '%s' não é uma planilha que o conversor saiba ler: esperava-se uma pasta do Excel "
               "(xlsx, xlsm ou xls), uma planilha OpenDocument (ods ou fods) ou um arquivo csv.",
               {nome}));
}

}  // namespace caldoria::workbook
