#include "platform/workbook/xls/PastaXls.h"

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"

namespace caldoria::planilha {

std::unique_ptr<Pasta> AbrirXls(const std::string& caminho) {
  throw Erro(Formatar("O formato do arquivo '%s' ainda não é lido.", {caminho}));
}

}  // namespace caldoria::planilha
