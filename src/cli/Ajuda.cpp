/*
 * Holds the texts for --help and --version as constants, one for the program, one for each command
 * and one for the version. Each is a run of adjacent literals that the compiler joins into a
 * single string, so every output line needs its own \n. Including the header matters: a const at
 * namespace scope is local to its file unless an extern declaration came first, and without it
 * other files would not link. Nothing here is computed, so a change to a command's options or
 * defaults must be repeated in these texts by hand.
 */
#include "cli/Ajuda.h"

namespace caldoria::cli {

// The last two statuses follow the shell's convention of 128 plus the signal number: SIGINT is 2,
// giving 130, and SIGTERM is 15, giving 143. Option columns are aligned by characters as shown,
// not by bytes, since an accented letter takes two bytes in UTF-8.
const char* const kAjudaPrograma =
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
    "Opções:\n"
    "      --banco BANCO        o banco de dados: um arquivo local (motor embutido)\n"
    "                             ou servidor:caminho num servidor Firebird\n"
    "      --planilha PLANILHA  a planilha a converter\n"
    "  -h, --help     mostra esta ajuda e sai\n"
    "      --version  informa a versão e sai\n"
    "\n"
    "'conversor-caldoria COMANDO --help' mostra as opções de cada comando.\n"
    "\n"
    "Status de saída:\n"
    " 0         sucesso\n"
    " 1         a conversão, a leitura ou a restauração falhou\n"
    " 2         erro de uso, ou não há tela para a janela\n"
    " 130, 143  interrompido por Ctrl-C ou SIGTERM; nada foi gravado\n"
    "\n"
    "O manual completo: man conversor-caldoria\n";

// That --banco is required without --sql is a rule between two options, which Argumentos does not
// check: it returns nullopt for an absent option and leaves the decision to its caller. The lone
// '-' for --sql works because the parser takes the word after a valued option as its value, even
// when it starts with a dash.
const char* const kAjudaConverter =
    "Uso: conversor-caldoria converter --planilha PLANILHA [OPÇÃO]...\n"
    "Converte uma aba da PLANILHA no BANCO, como a janela faz: numa só transação,\n"
    "apaga todos os produtos e grava um produto por linha, da linha 9 em diante.\n"
    "Antes guarda uma cópia dos produtos substituídos (veja 'conversor-caldoria\n"
    "copias').\n"
    "\n"
    "      --planilha PLANILHA  a planilha: xlsx, xlsm, xls, ods, fods ou csv\n"
    "      --banco BANCO        o banco: um arquivo local ou servidor:caminho;\n"
    "                             obrigatório sem --sql\n"
    "      --aba N              a aba a converter, a partir de 1 (padrão: 1)\n"
    "      --ultima-linha N     a última linha (padrão: a última usada)\n"
    "      --sql SCRIPT         sem tocar no banco, escreve no SCRIPT os comandos\n"
    "                             que a conversão executaria ('-': a saída padrão)\n"
    "      --usuario USUARIO    o usuário da conexão (padrão: SYSDBA)\n"
    "      --sem-copia          não guarda cópia dos produtos substituídos\n"
    "      --verificar          não converte: confere cada linha e mostra o que a\n"
    "                             conversão faria (banco, aba, produtos, avisos) e\n"
    "                             cada valor recusado; sai com 0 se a conversão\n"
    "                             passaria, 1 se não; com --sql não escreve o script\n"
    "  -h, --help     mostra esta ajuda e sai\n"
    "      --version  informa a versão e sai\n"
    "\n"
    "A senha de um servidor vem de ISC_PASSWORD ou é pedida no terminal.\n";

const char* const kAjudaPlanilha =
    "Uso: conversor-caldoria planilha PLANILHA\n"
    "  ou: conversor-caldoria planilha PLANILHA --aba N [--ultima-linha N]\n"
    "Sem --aba, lista as abas da PLANILHA, uma por linha: posição, nome, última\n"
    "linha usada e última coluna usada, separadas por TAB. Com --aba, mostra as\n"
    "linhas da aba, as células separadas por TAB. Num nome ou num texto, \\, TAB,\n"
    "CR e LF saem como \\\\, \\t, \\r e \\n.\n"
    "\n"
    "      --aba N           a aba a mostrar, a partir de 1\n"
    "      --ultima-linha N  a última linha a mostrar (padrão: a última usada)\n"
    "  -h, --help     mostra esta ajuda e sai\n"
    "      --version  informa a versão e sai\n";

// COPIA is a positional word, so the parser accepts it before or after the options. A file name
// that begins with a dash has to come after "--", or it is read as an option.
const char* const kAjudaRestaurar =
    "Uso: conversor-caldoria restaurar COPIA --banco BANCO [OPÇÃO]...\n"
    "Devolve ao BANCO os produtos guardados na COPIA, um arquivo que\n"
    "'conversor-caldoria copias' lista, numa só transação. Antes guarda uma cópia\n"
    "dos produtos que substitui, para que a restauração também possa ser desfeita.\n"
    "Recusa a cópia de outro banco, a menos que --outro-banco seja dado.\n"
    "\n"
    "      --banco BANCO        o banco: um arquivo local ou servidor:caminho\n"
    "      --usuario USUARIO    o usuário da conexão (padrão: SYSDBA)\n"
    "      --sem-copia          não guarda cópia dos produtos substituídos\n"
    "      --outro-banco        restaura mesmo uma cópia feita de outro banco\n"
    "  -h, --help     mostra esta ajuda e sai\n"
    "      --version  informa a versão e sai\n";

// The 20 and the folder are plain text here: changing kCopiasGuardadas or PastaDeCopias() leaves
// them as they are, so they have to be edited together. The doubled backslashes print as in
// kAjudaPlanilha.
const char* const kAjudaCopias =
    "Uso: conversor-caldoria copias [--banco BANCO]\n"
    "Lista as cópias dos produtos substituídos, a mais nova primeiro, uma por linha:\n"
    "data, banco, número de produtos e arquivo, separados por TAB; num nome, \\, TAB,\n"
    "CR e LF saem como \\\\, \\t, \\r e \\n. As cópias ficam em\n"
    "$XDG_DATA_HOME/conversor-caldoria/copias (ou\n"
    "~/.local/share/conversor-caldoria/copias); de cada banco ficam as 20 mais\n"
    "novas, enquanto todas juntas cabem em tamanho-maximo, na seção [copias] de\n"
    "~/.config/conversor-caldoria/conversor-caldoria.conf (padrão: 2G).\n"
    "\n"
    "      --banco BANCO  só as cópias desse banco\n"
    "  -h, --help     mostra esta ajuda e sai\n"
    "      --version  informa a versão e sai\n";

// CALDORIA_VERSAO must be a macro that expands to a string literal, because it is joined to its
// neighbours at compile time; a number or a variable would not compile.
const char* const kVersao = "conversor-caldoria " CALDORIA_VERSAO
                            "\n"
                            "Copyright (C) 2026 os desenvolvedores do Conversor Caldoria.\n";

}  // namespace caldoria::cli
