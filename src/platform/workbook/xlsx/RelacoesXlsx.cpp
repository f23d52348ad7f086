/*
 * Finds which parts of the package belong to a given part. Relacoes derives the name of the part
 * that holds the relationships, streams it through LeitorRelacoes, and returns the internal
 * targets in file order, their paths already resolved against the source part. Callers then pick
 * from the list by id, or by type through TipoRelacao.
 */
#include "platform/workbook/xlsx/RelacoesXlsx.h"

#include <algorithm>
#include <cctype>

namespace caldoria::workbook::xlsx {
namespace {

// The part a relationship of `origem` points to: relative to the folder of `origem`, or absolute
// from the package's root when it starts with '/'.
std::string ResolverAlvo(std::string_view origem, std::string_view alvo) {
  std::string caminho;
  // Without a slash rfind gives npos, and adding 1 wraps it to 0: an empty folder, the root. From
  // "xl/workbook.xml", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml".
  if (alvo.empty() || alvo.front() != '/') caminho = origem.substr(0, origem.rfind('/') + 1);
  caminho += alvo;
  std::replace(caminho.begin(), caminho.end(), '\\', '/');
  std::vector<std::string_view> segmentos;
  // The segments are views into caminho, which must not change from here on.
  const std::string_view texto = caminho;
  for (size_t i = 0; i <= texto.size();) {
    size_t fim = texto.find('/', i);
    if (fim == std::string_view::npos) fim = texto.size();
    const std::string_view segmento = texto.substr(i, fim - i);
    if (segmento == "..") {
      // A ".." at the root is dropped, so the name cannot climb out of the package.
      if (!segmentos.empty()) segmentos.pop_back();
    } else if (!segmento.empty() && segmento != ".") {
      segmentos.push_back(segmento);
    }
    i = fim + 1;
  }
  std::string parte;
  for (const auto segmento : segmentos) {
    if (!parte.empty()) parte += '/';
    parte += segmento;
  }
  return parte;
}

std::string ParteRelacoes(const std::string& parte) {
  const size_t barra = parte.rfind('/') + 1;  // 0 when there is none
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the package itself, "", gives
  // "_rels/.rels".
  return parte.substr(0, barra) + "_rels/" + parte.substr(barra) + ".rels";
}

class LeitorRelacoes final : public xml::ManipuladorXml {
 public:
  LeitorRelacoes(PacoteZip& pacote, const std::string& parte, const std::string& origem)
      : pacote_(pacote), parte_(parte), origem_(origem) {}

  void Inicio(xml::NomeXml n, xml::Atributos atributos) override {
    ++profundidade_;
    const bool noPacote = n.espaco == xml::Espaco::Pacote;
    if (profundidade_ == 1 && !(noPacote && n.local == "Relationships"))
      pacote_.Danificado("a parte '%s' não é uma lista de relações.", {NomeParte(parte_)});
    if (profundidade_ != 2 || !noPacote || n.local != "Relationship") return;
    const std::string_view* id = xml::Atributo(atributos, "Id");
    const std::string_view* tipo = xml::Atributo(atributos, "Type");
    const std::string_view* alvo = xml::Atributo(atributos, "Target");
    const std::string_view* modo = xml::Atributo(atributos, "TargetMode");
    // Incomplete entries are skipped without an error, as are external ones, whose target is no
    // part of the package.
    if (!id || !tipo || !alvo || (modo && *modo == "External")) return;
    relacoes.push_back({std::string(*id), std::string(*tipo), ResolverAlvo(origem_, *alvo)});
  }
  void Fim() override { --profundidade_; }

  std::vector<Relacao> relacoes;

 private:
  PacoteZip& pacote_;
  const std::string& parte_;
  const std::string& origem_;
  int profundidade_ = 0;
};

}  // namespace

bool TipoRelacao(std::string_view tipo, std::string_view nome) {
  // The length has to match exactly, so a longer type that merely ends in the name is refused.
  for (const std::string_view espaco : {xml::kUriRelacoes, xml::kUriRelacoesEstrita})
    if (tipo.size() == espaco.size() + 1 + nome.size() && tipo.starts_with(espaco) &&
        tipo[espaco.size()] == '/' && tipo.ends_with(nome))
      return true;
  return false;
}

std::vector<Relacao> Relacoes(PacoteZip& pacote, const std::string& parte) {
  const std::string partesRelacoes = ParteRelacoes(parte);
  LeitorRelacoes leitor(pacote, partesRelacoes, parte);
  pacote.Ler(partesRelacoes, leitor);
  // A member is not moved by a plain return, so the move is asked for.
  return std::move(leitor.relacoes);
}

}  // namespace caldoria::workbook::xlsx
