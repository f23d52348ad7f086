#include "Explicacao.h"

#include <string.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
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

namespace {

// The operator's line for the failures that come from where the database lives rather than from what
// the tool asked: a server that cannot be reached or is lost, a database another Firebird made, one in
// read-only mode, a user without the rights, a database without the table. What happened and what to
// do; none for any other failure.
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

// The system's reason for a failed file operation, in Portuguese where it is a common one: from the
// number the embedded engine gives, or from the text a server sends (glibc's own words).
std::string MotivoDoSistema(const FalhaFb& falha, bool criando) {
  static const std::vector<std::pair<int, const char*>> kMotivos = {
      {ENOENT, "o arquivo ou a pasta não existe"}, {EACCES, "sem permissão de acesso"},
      {EPERM, "operação não permitida"},           {EROFS, "o disco é somente para leitura"},
      {ENOSPC, "não há espaço livre no disco"},    {EDQUOT, "a cota de disco foi excedida"},
      {EFBIG, "o arquivo ficou grande demais"},    {ENOTDIR, "uma parte do caminho não é uma pasta"},
      {EISDIR, "é uma pasta, não um arquivo"},     {EEXIST, "o arquivo já existe"},
      {ENAMETOOLONG, "o nome é longo demais"},     {EIO, "erro de leitura ou gravação no disco"},
      {EMFILE, "há arquivos abertos demais"},      {ENFILE, "há arquivos abertos demais"},
      {EBUSY, "o arquivo está ocupado"},
  };
  int erro = falha.ErroDoSistema();
  const std::string texto = falha.TextoDoSistema();
  if (erro == 0 && !texto.empty())
    for (const auto& [numero, motivo] : kMotivos)
      if (const char* descricao = strerrordesc_np(numero); descricao != nullptr && texto == descricao)
        erro = numero;
  if (erro == ENOENT && criando) return Win1252("a pasta não existe");
  for (const auto& [numero, motivo] : kMotivos)
    if (numero == erro) return Win1252(motivo);
  if (erro != 0 && strerrordesc_np(erro) != nullptr) return strerrordesc_np(erro);
  return texto;
}

}  // namespace

// The password never appears: the library does not repeat it, and nor do we.
Erro Explicar(const FalhaFb& falha, const std::string& nome, const std::string& usuario) {
  const auto comLinha = [&](const std::string& linha) { return Erro(linha + "\n" + falha.what()); };
  if (falha.Tem(isc_login))
    return comLinha(Formatar("O servidor recusou o usuário '%s' ou a senha.", {Utf8ParaWin1252(usuario)}));
  // Another process has the file open with its own embedded engine, which locks it for itself.
  if (falha.Tem(isc_already_opened))
    return comLinha(
        Formatar("O banco de dados '%s' está em uso por outro programa. Feche esse programa e tente de novo.",
                 {Utf8ParaWin1252(nome)}));
  // Rows another transaction has changed and not committed yet, after the bounded wait: the other
  // transaction is still at work (a deadlock and a lock conflict come with them), or it committed while
  // this one waited (an update conflict).
  if (falha.Tem(isc_update_conflict) || falha.Tem(isc_lock_conflict) || falha.Tem(isc_lock_timeout) ||
      falha.Tem(isc_deadlock))
    return comLinha(Formatar(
        "Outra conversão, ou outro programa, está gravando no banco de dados '%s'. Espere que termine e "
        "tente de novo.",
        {Utf8ParaWin1252(nome)}));
  if (falha.Tem(isc_cancelled)) return comLinha(Win1252("A operação foi cancelada."));
  // Names travel as UTF-8: bytes of another code page in a file's name cannot.
  if (falha.Tem(isc_transliteration_failed) && !Utf8Valido(nome))
    return comLinha(
        Formatar("O nome '%s' não é texto em UTF-8, e o Firebird só lê nomes em UTF-8. Renomeie o "
                 "arquivo ou a pasta.",
                 {Utf8ParaWin1252(nome)}));
  if (falha.Tem(isc_bad_db_format)) {
    const auto* e = falha.Achar(isc_bad_db_format);
    const std::string arquivo = e->argumentos.empty() ? nome : e->argumentos[0];
    return comLinha(
        Formatar("O arquivo '%s' não é um banco de dados do Firebird.", {Utf8ParaWin1252(arquivo)}));
  }
  // The engine opens a file it may read but not write read-only, and then refuses to write a database.
  if (const auto* e = falha.Achar(isc_no_priv); e != nullptr && e->argumentos.size() >= 3 &&
                                                e->argumentos[0] == "read-write" &&
                                                e->argumentos[1] == "database")
    return comLinha(
        Formatar("Não foi possível gravar no banco de dados '%s': sem permissão de escrita no arquivo.",
                 {Utf8ParaWin1252(e->argumentos[2])}));
  // An operation on a file: its name and the operation come with isc_io_error, what failed and the
  // system's reason with the code after it.
  if (const auto* e = falha.Achar(isc_io_error); e != nullptr && e->argumentos.size() >= 2) {
    const std::string arquivo = Utf8ParaWin1252(e->argumentos[1]);
    const bool naoExiste =
        falha.ErroDoSistema() == ENOENT || falha.TextoDoSistema() == strerrordesc_np(ENOENT);
    if (falha.Tem(isc_io_open_err) && naoExiste)
      return comLinha(Formatar("O banco de dados '%s' não existe. Confira o nome e a pasta.", {arquivo}));
    // A file shorter than a database's first page: empty, or something else cut short.
    if (falha.Tem(isc_random) && e->argumentos[0] == "read")
      return comLinha(Formatar(
          "O arquivo '%s' está vazio ou incompleto: não é um banco de dados do Firebird.", {arquivo}));
    const auto motivo = [&](bool criando) {
      const std::string texto = MotivoDoSistema(falha, criando);
      return texto.empty() ? std::string(".") : ": " + texto + ".";
    };
    if (falha.Tem(isc_io_create_err))
      return comLinha(Formatar("Não foi possível criar o arquivo '%s'", {arquivo}) + motivo(true));
    if (falha.Tem(isc_io_write_err))
      return comLinha(Formatar("Não foi possível gravar no arquivo '%s'", {arquivo}) + motivo(false));
    if (falha.Tem(isc_io_read_err))
      return comLinha(Formatar("Não foi possível ler o arquivo '%s'", {arquivo}) + motivo(false));
    if (falha.Tem(isc_io_open_err))
      return comLinha(Formatar("Não foi possível abrir o arquivo '%s'", {arquivo}) + motivo(false));
  }
  if (const auto linha = LinhaDoOperador(falha, nome, usuario)) return comLinha(*linha);
  return falha;
}

void ConferirNomeLocal(const std::string& nome) {
  if (NoServidor(nome)) return;
  if (LidoComoServidor(nome))
    throw Erro(
        Formatar("O Firebird não abre um banco de dados local com ':' no caminho ('%s'): lê o que vem "
                 "antes como o nome de um servidor. Renomeie o arquivo ou a pasta sem ':'.",
                 {Utf8ParaWin1252(nome)}));
  struct stat info {};
  if (stat(nome.c_str(), &info) != 0 && errno == ELOOP)
    throw Erro(Formatar("O caminho '%s' dá voltas em links simbólicos e não chega a arquivo nenhum. Confira "
                        "os links desse caminho.",
                        {Utf8ParaWin1252(nome)}) +
               "\n" + strerrordesc_np(ELOOP));
}

Erro SemResposta(const FalhaFb& falha, const std::string& nome, std::chrono::seconds limite) {
  const auto segundos = limite.count();
  return Erro(Formatar(segundos == 1 ? "O servidor '%s' não respondeu em %d segundo."
                                     : "O servidor '%s' não respondeu em %d segundos.",
                       {Utf8ParaWin1252(Servidor(nome)), std::to_string(segundos)}) +
              "\n" + falha.what());
}

}  // namespace caldoria::firebird
