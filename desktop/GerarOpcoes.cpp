// Writes the manual page and the bash completion from their templates, with the options each command
// declares (src/cli/Opcoes.cpp) in the places marked, so that neither can tell of an option the
// program does not take.
//
//   write_options TEMPLATE OUTPUT [NAME=VALUE]...
//
// A line holding only a block's mark is replaced by the block, indented as the mark is:
//   @OPCOES_DO_MANUAL@         the manual page's paragraph of each option
//   @VALORES_DAS_OPCOES@       the completion's cases of what each option's value is
//   @OPCOES_DE_CADA_COMANDO@   the completion's cases of each command's options
// Within a line, @COMANDOS@ becomes the commands' names and @NAME@ the VALUE given. A mark left over
// is an error, so is a template that cannot be read or an output that cannot be written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/Opcoes.h"

namespace {

using namespace caldoria::cli;

std::string Roff(std::string_view texto) {
  std::string saida;
  for (char c : texto) (c == '-' ? saida += "\\-" : saida += c);
  return saida;
}

std::string ParagrafosDoManual() {
  std::string saida;
  for (const Opcao* o : Opcoes()) {
    const Opcao& opcao = *o;
    const std::string nome = Roff("--" + std::string(opcao.nome));
    saida += ".TP\n";
    if (opcao.curta)
      saida += ".BR " + Roff(std::string{'-', opcao.curta}) + " \", \" " + nome + "\n";
    else if (opcao.valor.empty())
      saida += ".B " + nome + "\n";
    else
      saida += ".BI " + nome + " \" " + std::string(opcao.valor) + "\"\n";
    saida += std::string(opcao.manual) + "\n";
  }
  return saida;
}

// What bash-completion offers for each kind of value: the template names the workbooks' and the
// databases' extensions.
const std::pair<Valor, const char*> kArquivosDoValor[] = {
    {Valor::planilha, "_filedir \"$planilhas\""},
    {Valor::banco, "_filedir \"$bancos\""},
    {Valor::script, "_filedir sql"},
    {Valor::texto, nullptr},
};

std::string ValoresDasOpcoes() {
  std::string saida;
  for (const auto& [valor, arquivos] : kArquivosDoValor) {
    std::string rotulo;
    for (const Opcao* opcao : Opcoes())
      if (opcao->tipo == valor) rotulo += (rotulo.empty() ? "--" : " | --") + std::string(opcao->nome);
    if (rotulo.empty()) continue;
    saida += rotulo + ")\n";
    if (arquivos) saida += "  " + std::string(arquivos) + "\n";
    saida += "  return\n  ;;\n";
  }
  return saida;
}

std::string OpcoesDoComando(const DescricaoComando& comando) {
  std::string lista;
  for (const OpcaoDoComando& o : comando.opcoes) lista += "--" + std::string(o.opcao.nome) + " ";
  for (const OpcaoDoComando& o : OpcoesDeTodos()) lista += "--" + std::string(o.opcao.nome) + " ";
  lista.pop_back();
  return "opcoes='" + lista + "' ;;\n";
}

std::string OpcoesDeCadaComando() {
  std::string saida;
  for (const DescricaoComando* comando : Comandos())
    saida += std::string(comando->nome) + ") " + OpcoesDoComando(*comando);
  return saida + "*) " + OpcoesDoComando(kPrograma);
}

std::string Recuado(const std::string& bloco, const std::string& recuo) {
  std::string saida;
  std::istringstream linhas(bloco);
  for (std::string linha; std::getline(linhas, linha);) saida += (linha.empty() ? "" : recuo) + linha + "\n";
  return saida;
}

// The first mark ("@NAME@", NAME of capitals and '_') in a line, empty when none.
std::string Marca(const std::string& linha) {
  for (size_t inicio = linha.find('@'); inicio != std::string::npos; inicio = linha.find('@', inicio + 1)) {
    const size_t fim = linha.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", inicio + 1);
    if (fim != std::string::npos && fim > inicio + 1 && linha[fim] == '@')
      return linha.substr(inicio, fim - inicio + 1);
  }
  return {};
}

// The template's lines with the blocks and the values in their places.
std::string Preencher(std::istream& modelo, const std::string& nomeDoModelo,
                      const std::map<std::string, std::string>& valores) {
  const std::map<std::string, std::string> blocos = {
      {"@OPCOES_DO_MANUAL@", ParagrafosDoManual()},
      {"@VALORES_DAS_OPCOES@", ValoresDasOpcoes()},
      {"@OPCOES_DE_CADA_COMANDO@", OpcoesDeCadaComando()},
  };
  std::string saida;
  int numero = 0;
  for (std::string linha; std::getline(modelo, linha);) {
    ++numero;
    const size_t inicio = linha.find_first_not_of(' ');
    const auto bloco = inicio == std::string::npos ? blocos.end() : blocos.find(linha.substr(inicio));
    if (bloco != blocos.end()) {
      saida += Recuado(bloco->second, linha.substr(0, inicio));
      continue;
    }
    for (const auto& [nome, valor] : valores)
      for (size_t onde; (onde = linha.find("@" + nome + "@")) != std::string::npos;)
        linha.replace(onde, nome.size() + 2, valor);
    if (const std::string marca = Marca(linha); !marca.empty())
      throw std::runtime_error(nomeDoModelo + ":" + std::to_string(numero) + ": marca desconhecida " + marca);
    saida += linha + "\n";
  }
  return saida;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 3) throw std::runtime_error("uso: write_options MODELO SAIDA [NOME=VALOR]...");
  std::map<std::string, std::string> valores;
  for (const DescricaoComando* comando : Comandos())
    valores["COMANDOS"] += (valores["COMANDOS"].empty() ? "" : " ") + std::string(comando->nome);
  for (int i = 3; i < argc; ++i) {
    const std::string par = argv[i];
    const size_t igual = par.find('=');
    if (igual == std::string::npos) throw std::runtime_error("esperava NOME=VALOR, não " + par);
    valores[par.substr(0, igual)] = par.substr(igual + 1);
  }
  std::ifstream modelo(argv[1]);
  if (!modelo) throw std::runtime_error(std::string("não foi possível ler ") + argv[1]);
  const std::string saida = Preencher(modelo, argv[1], valores);
  std::ofstream arquivo(argv[2], std::ios::binary | std::ios::trunc);
  arquivo << saida;
  arquivo.close();
  if (!arquivo) throw std::runtime_error(std::string("não foi possível gravar ") + argv[2]);
  return 0;
} catch (const std::exception& erro) {
  std::cerr << "write_options: " << erro.what() << "\n";
  return 1;
}
