// write_xls_seeds PASTA: writes small xls workbooks made by the tests' own writer, so that the
// xls target has seeds of every record kind even where no other workbooks are at hand.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/workbook/xls/ConstrutorXls.h"

using namespace caldoria::test::xls;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: write_xls_seeds PASTA\n");
    return 2;
  }
  const std::string pasta = argv[1];
  const auto gravar = [&](const std::string& nome, const std::string& fluxo) {
    std::ofstream(pasta + "/" + nome, std::ios::binary) << ArquivoComposto(fluxo).bytes;
  };

  // BIFF8: a shared string table split by CONTINUE, every kind of cell, a formula with a text result.
  const std::string sst = Registro(0x00FC, Bytes().U32(3).U32(3).Texto(Texto8("Produto"))) +
                          Continue(Texto16(u"Pre\u00e7o \u20ac") + Texto8("x"));
  const std::string celulas = LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + Numero(8, 2, 12.5) +
                              Rk(8, 5, 0x405E0001) + MulRk(9, 1, {0x00000F02, 0x3FF00000}) +
                              Label(10, 2, Texto8("texto")) + BoolErr(11, 0, 1, false) + Blank(12, 3) +
                              MulBlank(13, 0, 4) + Formula(14, 2, ResultadoEspecial(0)) +
                              String(Texto8("resultado")) + Formula(15, 2, ResultadoNumero(3.25));
  gravar("biff8.xls",
         Fluxo({{"Planilha1", celulas}, {"Oculta", Numero(0, 0, 1), 0, 1}}, CodePage(1200) + sst));
  // An error cell, and a dialog sheet beside a worksheet.
  gravar("erro.xls", Fluxo({{"Erros", BoolErr(0, 0, 0x07, true)}, {"Dialogo", WsBool(0x0010)}}));
  // BIFF5, with a code page of its own.
  gravar("biff5.xls", Fluxo({{"Plan1", Label(0, 0, Bytes().U16(5).Texto("Pre\xE7o")) + Numero(1, 0, 2.5)}},
                            CodePage(1252), true));
  return 0;
}
