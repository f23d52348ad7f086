#include "Explicacao.h"

#include <utility>
#include <vector>

#include "platform/firebird/NomeDoBanco.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"

namespace caldoria::firebird {

namespace {

// The Firebird that made each on-disk structure (major.minor) a database header holds.
const char* FirebirdDaEstrutura(const std::string& maior, const std::string& menor) {
  static const std::vector<std::pair<const char*, const char*>> kVersoes = {
      {"10.0", "1.0"}, {"10.1", "1.5"}, {"11.0", "2.0"}, {"11.1", "2.1"},
      {"11.2", "2.5"}, {"12.0", "3.0"}, {"13.0", "4.0"}, {"13.1", "5.0"},
  };
  for (const auto& [estrutura, firebird] : kVersoes)
    if (maior + "." + menor == estrutura) return firebird;
  return nullptr;
}

// "unsupported on-disk structure for file F; found 13.0, support 12.2": the file, the structure found
// and the highest the engine opens.
std::string LinhaDeOutraVersao(const FalhaFb::Entrada& e, const std::string& nome) {
  const auto& a = e.argumentos;
  const std::string achada = a[1] + "." + a[2];
  // The engine names the highest structure it opens by its major alone ("12.2" for 3.0's 12.0).
  const char* motor = FirebirdDaEstrutura(a[3], "0");
  const std::string quem =
      NoServidor(nome) ? Formatar("o Firebird %s do servidor '%s'",
                                  {motor ? motor : a[3] + "." + a[4], Utf8ParaWin1252(Servidor(nome))})
                       : Formatar("o Firebird %s deste programa", {motor ? motor : a[3] + "." + a[4]});
  const std::string comoServidor =
      NoServidor(nome)
          ? Win1252("escolha-o nesse servidor, como servidor:caminho.")
          : Formatar(
                "escolha-o nesse servidor, como servidor:caminho (localhost:%s, se o servidor for "
                "esta máquina).",
                {Utf8ParaWin1252(NomeCanonico(nome))});
  if (const char* firebird = FirebirdDaEstrutura(a[1], a[2]))
    return Formatar(
               "O banco de dados '%s' foi criado pelo Firebird %s (estrutura em disco %s), e %s não o "
               "abre. Um servidor Firebird %s o abre: ",
               {Utf8ParaWin1252(nome), firebird, achada, quem, firebird}) +
           comoServidor;
  return Formatar(
             "O banco de dados '%s' tem a estrutura em disco %s, de outra versão do Firebird, e %s não "
             "o abre. Um servidor Firebird dessa versão o abre: ",
             {Utf8ParaWin1252(nome), achada, quem}) +
         comoServidor;
}

// The operator's words for a right the engine names.
std::string Acao(const std::string& privilegio) {
  static const std::vector<std::pair<const char*, const char*>> kAcoes = {
      {"SELECT", "ler"}, {"DELETE", "apagar"}, {"INSERT", "incluir"}, {"UPDATE", "alterar"}};
  for (const auto& [nome, acao] : kAcoes)
    if (privilegio == nome) return std::string(acao) + " (" + privilegio + ")";
  return privilegio;
}

}  // namespace

std::string TextoDoMotor(ISC_STATUS codigo) {
  const ISC_STATUS vetor[] = {isc_arg_gds, codigo, isc_arg_end};
  const ISC_STATUS* v = vetor;
  char linha[1024];
  return fb_interpret(linha, sizeof linha, &v) > 0 ? linha : "";
}

std::string LinhaSomenteLeitura(const std::string& nome) {
  return Formatar(
      "O banco de dados '%s' está no modo somente leitura: nada pode ser gravado nele. Peça ao "
      "administrador do banco de dados que o ponha de volta em leitura e escrita (gfix -mode "
      "read_write).",
      {Utf8ParaWin1252(nome)});
}

std::optional<std::string> LinhaDoOperador(const FalhaFb& falha, const std::string& nome,
                                           const std::string& usuario) {
  const std::string servidor = Utf8ParaWin1252(Servidor(nome));
  if (falha.Tem(isc_network_error) && (falha.Tem(isc_net_lookup_err) || falha.Tem(isc_host_unknown)))
    return Formatar(
        "O servidor '%s' não foi encontrado na rede. Confira o nome do servidor (o que vem antes "
        "de ':') e a conexão com a rede.",
        {servidor});
  if (falha.Tem(isc_network_error) && falha.Tem(isc_net_connect_err))
    return Formatar(
        "O servidor '%s' não atende: nenhum Firebird escuta nesse endereço e porta, ou um "
        "firewall o impede. Confira o nome e a porta do servidor e se o Firebird está em "
        "execução nele.",
        {servidor});
  // What listens there answered, but not as a Firebird server this client talks to. (The bound on a
  // server that does not answer ends the same way, and is told of before this.)
  if (falha.Tem(isc_connect_reject))
    return Formatar(
        "O servidor '%s' recusou a conexão: o programa que atende nesse endereço e porta não é "
        "um servidor Firebird, ou não aceita este. Confira o nome e a porta do servidor.",
        {servidor});
  // The connection ended under a call: the server ended it (an administrator, the server going down)
  // or the network between was cut.
  if (falha.Tem(isc_att_shutdown) || falha.Tem(isc_net_read_err) || falha.Tem(isc_net_write_err) ||
      falha.Tem(isc_lost_db_connection)) {
    if (NoServidor(nome))
      return Formatar(
          "A conexão com o servidor '%s' caiu: o servidor a encerrou ou a rede falhou. Confira "
          "a rede e o servidor e tente de novo.",
          {servidor});
    return Formatar(
        "A conexão com o banco de dados '%s' foi encerrada por um administrador ou por outro "
        "programa. Tente de novo.",
        {Utf8ParaWin1252(nome)});
  }
  if (const auto* e = falha.Achar(isc_wrong_ods); e != nullptr && e->argumentos.size() >= 5)
    return LinhaDeOutraVersao(*e, nome);
  if (falha.Tem(isc_read_only_database)) return LinhaSomenteLeitura(nome);
  if (const auto* e = falha.Achar(isc_no_priv);
      e != nullptr && e->argumentos.size() >= 3 && e->argumentos[1] == "TABLE")
    return Formatar(
        "O usuário '%s' não tem permissão para %s os registros da tabela %s do banco de dados "
        "'%s'. Peça ao administrador do banco de dados as permissões de que a conversão precisa "
        "nessa tabela: SELECT, DELETE e INSERT.",
        {Utf8ParaWin1252(usuario), Acao(e->argumentos[0]), e->argumentos[2], Utf8ParaWin1252(nome)});
  // A table the statement names is not there ("Table unknown", then its name), or not there for the
  // transaction's reservation.
  const FalhaFb::Entrada* tabela = nullptr;
  if (falha.Tem(isc_dsql_relation_err)) tabela = falha.Achar(isc_random);
  for (const ISC_STATUS codigo : {isc_tpb_reserv_relnotfound, isc_relnotdef})
    if (const auto* e = falha.Achar(codigo)) tabela = e;
  if (tabela != nullptr && !tabela->argumentos.empty())
    return Formatar(
        "O banco de dados '%s' não tem a tabela %s: é um banco do Firebird, mas não o do Ventora. "
        "Escolha o banco de dados do Ventora.",
        {Utf8ParaWin1252(nome), tabela->argumentos[0]});
  return std::nullopt;
}

}  // namespace caldoria::firebird
