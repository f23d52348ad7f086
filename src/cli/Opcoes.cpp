#include "cli/Opcoes.h"

#include <algorithm>

namespace caldoria::cli {
namespace {

// The manual page's paragraph of each option tells what it does wherever it is taken; each
// command's help, further down, tells it in a line or two, as that command takes it.
constexpr Opcao kOpcaoBanco{"banco", 0, "BANCO", Valor::banco, R"roff(O banco de dados: um arquivo local ou
.IR servidor : caminho .
Em
.BR converter ,
obrigatório sem
.BR \-\-sql ;
em
.BR copias ,
só as cópias desse banco.)roff"};
constexpr Opcao kOpcaoPlanilha{"planilha", 0, "PLANILHA", Valor::planilha,
                               R"roff(A planilha a converter: xlsx, xlsm, xls, ods, fods ou csv.)roff"};
constexpr Opcao kOpcaoAba{"aba", 0, "N", Valor::texto, R"roff(A aba, a partir de 1.)roff"};
constexpr Opcao kOpcaoUltimaLinha{
    "ultima-linha", 0, "N", Valor::texto,
    R"roff(A última linha a converter ou a mostrar, até 1048576 (a última do Excel); padrão: a última usada.)roff"};
constexpr Opcao kOpcaoSql{"sql", 0, "SCRIPT", Valor::script, R"roff(Não toca em banco nenhum: escreve no
.I SCRIPT
todos os comandos que a conversão executaria, que
.B isql\-fb \-user SYSDBA \-i
.I SCRIPT BANCO
aplica.
Com
.BR \- ,
o script vai para a saída padrão, e as mensagens para a saída de erro
(veja
.BR EXEMPLOS ).)roff"};
constexpr Opcao kOpcaoUsuario{"usuario", 0, "USUARIO", Valor::texto,
                              R"roff(O usuário da conexão; padrão: SYSDBA (na janela, a configuração
.BR banco/usuario ).)roff"};
constexpr Opcao kOpcaoSemCopia{"sem-copia", 0, "", Valor::nenhum,
                               R"roff(Não guarda cópia dos produtos substituídos.)roff"};
constexpr Opcao kOpcaoVerificar{"verificar", 0, "", Valor::nenhum, R"roff(Em
.BR converter ,
não converte nem toca em nada: lê a aba, confere cada linha e escreve na saída padrão o que a
conversão faria (o banco, a aba, quantos produtos o banco tem e quantos a planilha dá, os cinco
primeiros e o último, os avisos) e, um por linha, cada valor que seria recusado.
Sai com 0 quando a conversão passaria, com 1 quando não.
Com
.BR \-\-sql ,
confere a planilha sem banco e não escreve o script.)roff"};
constexpr Opcao kOpcaoOutroBanco{"outro-banco", 0, "", Valor::nenhum, R"roff(Em
.BR restaurar ,
restaura no
.I BANCO
uma cópia feita de outro banco.)roff"};
constexpr Opcao kOpcaoAjuda{"help", 'h', "", Valor::nenhum,
                            R"roff(Mostra a ajuda do programa, ou do comando, e sai.)roff"};
constexpr Opcao kOpcaoVersao{"version", 0, "", Valor::nenhum, R"roff(Informa a versão e sai.)roff"};

// In the manual page's order.
constexpr const Opcao* kOpcoes[] = {&kOpcaoBanco,      &kOpcaoPlanilha, &kOpcaoAba,      &kOpcaoUltimaLinha,
                                    &kOpcaoSql,        &kOpcaoUsuario,  &kOpcaoSemCopia, &kOpcaoVerificar,
                                    &kOpcaoOutroBanco, &kOpcaoAjuda,    &kOpcaoVersao};

constexpr std::string_view kAjudaUsuario = "o usuário da conexão (padrão: SYSDBA)",
                           kAjudaSemCopia = "não guarda cópia dos produtos substituídos";

const OpcaoDoComando kDeTodos[] = {
    {kOpcaoAjuda, "mostra esta ajuda e sai"},
    {kOpcaoVersao, "informa a versão e sai"},
};

const OpcaoDoComando kDoPrograma[] = {
    {kOpcaoBanco,
     "o banco de dados: um arquivo local (motor embutido)\n"
     "ou servidor:caminho num servidor Firebird"},
    {kOpcaoPlanilha, "a planilha a converter"},
};

const OpcaoDoComando kDoConverter[] = {
    {kOpcaoPlanilha, "a planilha: xlsx, xlsm, xls, ods, fods ou csv"},
    {kOpcaoBanco,
     "o banco: um arquivo local ou servidor:caminho;\n"
     "obrigatório sem --sql"},
    {kOpcaoAba, "a aba a converter, a partir de 1 (padrão: 1)"},
    {kOpcaoUltimaLinha, "a última linha (padrão: a última usada)"},
    {kOpcaoSql,
     "sem tocar no banco, escreve no SCRIPT os comandos\n"
     "que a conversão executaria ('-': a saída padrão)"},
    {kOpcaoUsuario, kAjudaUsuario},
    {kOpcaoSemCopia, kAjudaSemCopia},
    {kOpcaoVerificar,
     "não converte: confere cada linha e mostra o que a\n"
     "conversão faria (banco, aba, produtos, avisos) e\n"
     "cada valor recusado; sai com 0 se a conversão\n"
     "passaria, 1 se não; com --sql não escreve o script"},
};

const OpcaoDoComando kDoPlanilha[] = {
    {kOpcaoAba, "a aba a mostrar, a partir de 1"},
    {kOpcaoUltimaLinha, "a última linha a mostrar (padrão: a última usada)"},
};

const OpcaoDoComando kDoRestaurar[] = {
    {kOpcaoBanco, "o banco: um arquivo local ou servidor:caminho"},
    {kOpcaoUsuario, kAjudaUsuario},
    {kOpcaoSemCopia, kAjudaSemCopia},
    {kOpcaoOutroBanco, "restaura mesmo uma cópia feita de outro banco"},
};

const OpcaoDoComando kDoCopias[] = {
    {kOpcaoBanco, "só as cópias desse banco"},
};

// A group of options' lines as GNU tools lay them out: the names in a column as wide as the group's
// widest (or `largura`), and the description's further lines under its first, two columns in.
void AcrescentarOpcoes(std::string& ajuda, std::span<const OpcaoDoComando> opcoes, size_t largura = 0) {
  const auto nome = [](const Opcao& opcao) {
    return "--" + std::string(opcao.nome) + (opcao.valor.empty() ? "" : " " + std::string(opcao.valor));
  };
  for (const OpcaoDoComando& o : opcoes) largura = std::max(largura, nome(o.opcao).size());
  const std::string recuo(6 + largura + 4, ' ');
  for (const OpcaoDoComando& o : opcoes) {
    ajuda += o.opcao.curta ? std::string("  -") + o.opcao.curta + ", " : std::string(6, ' ');
    const std::string coluna = nome(o.opcao);
    ajuda += coluna + std::string(largura + 2 - coluna.size(), ' ');
    for (size_t inicio = 0;;) {
      const size_t fim = o.ajuda.find('\n', inicio);
      ajuda += o.ajuda.substr(inicio, fim - inicio);
      ajuda += '\n';
      if (fim == std::string_view::npos) break;
      ajuda += recuo;
      inicio = fim + 1;
    }
  }
}

}  // namespace

const DescricaoComando kPrograma = {
    "",
    "Uso: conversor-caldoria [--banco BANCO] [--planilha PLANILHA | PLANILHA]\n"
    "  ou: conversor-caldoria COMANDO [OPÇÃO]...\n"
    "Carrega a lista de produtos de uma planilha (xlsx, xlsm, xls, ods, fods ou\n"
    "csv) na tabela PRODUTO de um banco de dados Firebird do Ventora.\n"
    "\n"
    "Sem comando, abre a janela, com o banco e a planilha dados já escolhidos.\n"
    "\n"
    "Comandos (sem a janela):\n"
    "  converter   converte uma aba de uma planilha no banco\n"
    "  planilha    lista as abas de uma planilha ou mostra as linhas de uma aba\n"
    "  restaurar   devolve ao banco os produtos de uma cópia\n"
    "  copias      lista as cópias dos produtos substituídos\n"
    "\n"
    "Opções:\n",
    kDoPrograma,
    "\n"
    "'conversor-caldoria COMANDO --help' mostra as opções de cada comando.\n"
    "\n"
    "Status de saída:\n"
    " 0         sucesso\n"
    " 1         a conversão, a leitura ou a restauração falhou\n"
    " 2         erro de uso, ou não há tela para a janela\n"
    " 130, 143  interrompido por Ctrl-C ou SIGTERM; nada foi gravado\n"
    "\n"
    "O manual completo: man conversor-caldoria\n",
};

const DescricaoComando kConverter = {
    "converter",
    "Uso: conversor-caldoria converter --planilha PLANILHA [OPÇÃO]...\n"
    "Converte uma aba da PLANILHA no BANCO, como a janela faz: numa só transação,\n"
    "apaga todos os produtos e grava um produto por linha, da linha 9 em diante.\n"
    "Antes guarda uma cópia dos produtos substituídos (veja 'conversor-caldoria\n"
    "copias').\n"
    "\n",
    kDoConverter,
    "\n"
    "A senha de um servidor vem de ISC_PASSWORD ou é pedida no terminal.\n",
};

const DescricaoComando kPlanilha = {
    "planilha",
    "Uso: conversor-caldoria planilha PLANILHA\n"
    "  ou: conversor-caldoria planilha PLANILHA --aba N [--ultima-linha N]\n"
    "Sem --aba, lista as abas da PLANILHA, uma por linha: posição, nome, última\n"
    "linha usada e última coluna usada, separadas por TAB. Com --aba, mostra as\n"
    "linhas da aba, as células separadas por TAB. Num nome ou num texto, \\, TAB,\n"
    "CR e LF saem como \\\\, \\t, \\r e \\n.\n"
    "\n",
    kDoPlanilha,
    "",
};

const DescricaoComando kRestaurar = {
    "restaurar",
    "Uso: conversor-caldoria restaurar COPIA --banco BANCO [OPÇÃO]...\n"
    "Devolve ao BANCO os produtos guardados na COPIA, um arquivo que\n"
    "'conversor-caldoria copias' lista, numa só transação. Antes guarda uma cópia\n"
    "dos produtos que substitui, para que a restauração também possa ser desfeita.\n"
    "Recusa a cópia de outro banco, a menos que --outro-banco seja dado.\n"
    "\n",
    kDoRestaurar,
    "",
    19,
};

const DescricaoComando kCopias = {
    "copias",
    "Uso: conversor-caldoria copias [--banco BANCO]\n"
    "Lista as cópias dos produtos substituídos, a mais nova primeiro, uma por linha:\n"
    "data, banco, número de produtos e arquivo, separados por TAB; num nome, \\, TAB,\n"
    "CR e LF saem como \\\\, \\t, \\r e \\n. As cópias ficam em\n"
    "$XDG_DATA_HOME/conversor-caldoria/copias (ou\n"
    "~/.local/share/conversor-caldoria/copias); de cada banco ficam as 20 mais\n"
    "novas, enquanto todas juntas cabem em tamanho-maximo, na seção [copias] de\n"
    "~/.config/conversor-caldoria/conversor-caldoria.conf (padrão: 2G).\n"
    "\n",
    kDoCopias,
    "",
};

std::span<const Opcao* const> Opcoes() {
  return kOpcoes;
}

std::span<const OpcaoDoComando> OpcoesDeTodos() {
  return kDeTodos;
}

std::span<const DescricaoComando* const> Comandos() {
  static const DescricaoComando* const kComandos[] = {&kConverter, &kPlanilha, &kRestaurar, &kCopias};
  return kComandos;
}

std::string Ajuda(const DescricaoComando& comando) {
  std::string ajuda(comando.uso);
  AcrescentarOpcoes(ajuda, comando.opcoes, comando.largura);
  AcrescentarOpcoes(ajuda, kDeTodos);
  return ajuda += comando.notas;
}

const char* const kVersao = "conversor-caldoria " CALDORIA_VERSAO
                            "\n"
                            "Copyright (C) 2026 os desenvolvedores do Conversor Caldoria.\n";

}  // namespace caldoria::cli
