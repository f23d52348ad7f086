#pragma once

#include <span>
#include <string>
#include <string_view>

namespace caldoria::cli {

// Every option of the program is declared here once. The parser (Argumentos) takes from here what
// each command accepts; --help lays out each command's lines; the manual page's OPÇÕES and the bash
// completion are written from here when the program is built (desktop/GerarOpcoes.cpp).

// What an option's value is, so that the completion offers files of its kind, or nothing.
enum class Valor {
  nenhum,    // the option takes no value ("--sem-copia")
  planilha,  // a workbook
  banco,     // a database file
  script,    // an SQL script
  texto,     // anything else: a number, a user name
};

struct Opcao {
  std::string_view nome;   // without its "--"
  char curta;              // its one-letter spelling ("-h"), 0 when none
  std::string_view valor;  // the value's name in the help and the manual; empty when it takes none
  Valor tipo;
  std::string_view manual;  // its paragraph in the manual page, roff
};

// An option as one command takes it, and that command's help for it: the lines of its description,
// joined by '\n'.
struct OpcaoDoComando {
  const Opcao& opcao;
  std::string_view ajuda;
};

// A command, or the program itself (nome empty): the words the window takes. Its --help is `uso`,
// a line per option, the lines of --help and --version, then `notas`.
struct DescricaoComando {
  std::string_view nome;
  std::string_view uso;
  std::span<const OpcaoDoComando> opcoes;
  std::string_view notas;
  // The width of the options' names in its help, when the widest needs less: restaurar's help lines
  // up with converter's.
  size_t largura = 0;
};

// Every option, in the manual page's order.
std::span<const Opcao* const> Opcoes();
// Those every command takes, --help and --version, which ask for a text and nothing else; the last
// lines of every help.
std::span<const OpcaoDoComando> OpcoesDeTodos();

extern const DescricaoComando kPrograma, kConverter, kPlanilha, kRestaurar, kCopias;
// The commands, in the order the program's help lists them.
std::span<const DescricaoComando* const> Comandos();

// What --help prints (UTF-8).
std::string Ajuda(const DescricaoComando& comando);
// What --version prints.
extern const char* const kVersao;

}  // namespace caldoria::cli
