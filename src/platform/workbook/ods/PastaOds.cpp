#include "platform/workbook/ods/PastaOds.h"

#include <fstream>
#include <optional>
#include <vector>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"
#include "platform/text/Windows1252.h"
#include "platform/workbook/ods/ConteudoOds.h"
#include "platform/workbook/xml/ValoresXml.h"
#include "platform/workbook/zip/PacoteZip.h"

namespace caldoria::workbook {
namespace {

using ods::FonteOds;

constexpr std::string_view kTipoOpenDocument = "application/vnd.oasis.opendocument.";
constexpr std::string_view kPlanilha = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kModeloDePlanilha = "application/vnd.oasis.opendocument.spreadsheet-template";
constexpr size_t kBloco = 256 * 1024;

// The manifest lists encryption data for each part a password protects.
class Manifesto final : public xml::ManipuladorXml {
 public:
  void Inicio(xml::NomeXml nome, xml::Atributos) override {
    if (nome.espaco == xml::Espaco::Manifesto && nome.local == "encryption-data") {
      cifrado = true;
      Parar();
    }
  }
  void Fim() override {}
  bool cifrado = false;
};

// A package: the spreadsheet is its part content.xml.
class FonteZip final : public FonteOds {
 public:
  FonteZip(const std::string& caminho, const std::string& nome) : pacote_(caminho, nome) {
    if (const std::optional<std::string> tipo = pacote_.LerPequena("mimetype", 200)) {
      const std::string_view dito = xml::Aparado(*tipo);
      if (dito != kPlanilha && dito != kModeloDePlanilha)
        throw Erro(Formatar("O arquivo '%s' não é uma planilha OpenDocument, mas um documento do tipo '%s'.",
                            {nome, Utf8ParaWin1252(dito.substr(0, 100))}));
    }
    const std::string manifesto = "META-INF/manifest.xml";
    if (pacote_.Tem(manifesto)) {
      Manifesto leitor;
      pacote_.Ler(manifesto, leitor);
      if (leitor.cifrado) pacote_.ProtegidoPorSenha();
    }
  }

  bool Ler(xml::ManipuladorXml& manipulador) override { return pacote_.Ler("content.xml", manipulador); }
  const std::string& Nome() const override { return pacote_.Nome(); }

 private:
  PacoteZip pacote_;
};

// A flat document: the spreadsheet is the whole file.
class FontePlana final : public FonteOds {
 public:
  FontePlana(const std::string& caminho, const std::string& nome) : caminho_(caminho), nome_(nome) {}

  bool Ler(xml::ManipuladorXml& manipulador) override {
    std::ifstream arquivo(caminho_, std::ios::binary);
    if (!arquivo) throw Erro(Formatar("Não foi possível abrir o arquivo '%s'.", {nome_}));
    bloco_.resize(kBloco);
    xml::LeitorXml leitor(manipulador, xml::kMaxBytesTexto);
    try {
      for (;;) {
        arquivo.read(bloco_.data(), static_cast<std::streamsize>(bloco_.size()));
        const auto lidos = static_cast<size_t>(arquivo.gcount());
        if (lidos == 0) {
          if (arquivo.bad()) throw Erro(Formatar("Não foi possível ler o arquivo '%s'.", {nome_}));
          leitor.Terminar();
          return true;
        }
        if (!leitor.Ler(std::string_view(bloco_.data(), lidos))) return false;
      }
    } catch (const xml::FalhaXml& falha) {
      Danificado("%s", {falha.Descrever("a planilha")});
    }
  }
  const std::string& Nome() const override { return nome_; }

 private:
  std::string caminho_, nome_;
  std::vector<char> bloco_;
};

// The list of tables comes from a pass over the whole content, which learns every table's last used
// cell on its way: the document's own statistics (meta.xml) may be stale. A reading made before
// the list is wanted is that pass. Rows come in order, each after the one before.
class PastaOds final : public Pasta {
 public:
  explicit PastaOds(const std::string& caminho) : Pasta(caminho, Linhas::EmOrdem) {
    char assinatura[4] = {};
    std::ifstream(caminho, std::ios::binary).read(assinatura, sizeof assinatura);
    if (std::string_view(assinatura, 2) == "PK")
      fonte_ = std::make_unique<FonteZip>(caminho, Nome());
    else
      fonte_ = std::make_unique<FontePlana>(caminho, Nome());
  }

 private:
  std::vector<std::string> LerAbas() override { return Inventariar(ods::LerInventario(*fonte_)); }

  std::optional<Extensao> LerAba(int aba, LeitorCelulas* celulas, int32_t ateLinha, int64_t) override {
    // Without a reader there is nothing to learn: the list's pass learnt every table's last cell.
    if (!celulas) return std::nullopt;
    if (AbasConhecidas()) {
      ods::LerAba(*fonte_, aba, *celulas, ateLinha);
    } else {
      ods::Inventario lido = ods::LerInventario(*fonte_, aba, celulas, ateLinha);
      if (lido.completo) Listar(Inventariar(std::move(lido)));  // else the reader stopped it
    }
    return std::nullopt;
  }

  std::vector<std::string> Inventariar(ods::Inventario inventario) {
    for (size_t i = 0; i < inventario.ultimas.size(); ++i)
      Aprender(static_cast<int>(i + 1), {inventario.ultimas[i], 0});
    return std::move(inventario.nomes);
  }

  std::unique_ptr<FonteOds> fonte_;
};

// Finds the root element of a document and stops there.
class Raiz final : public xml::ManipuladorXml {
 public:
  void Inicio(xml::NomeXml nome, xml::Atributos) override {
    documento = nome.espaco == xml::Espaco::Documento && nome.local == "document";
    Parar();
  }
  void Fim() override {}
  bool documento = false;
};

}  // namespace

bool PacoteOpenDocument(const std::string& caminho) {
  try {
    PacoteZip pacote(caminho, caminho);
    if (const std::optional<std::string> tipo = pacote.LerPequena("mimetype", 200))
      return xml::Aparado(*tipo).starts_with(kTipoOpenDocument);
    return pacote.Tem("content.xml") && !pacote.Tem("[Content_Types].xml") && !pacote.Tem("_rels/.rels");
  } catch (const Erro&) {
    return false;  // the Office Open XML reader tells what is wrong with the package
  }
}

bool OpenDocumentPlano(const std::string& caminho) {
  // The root's start tag, with the namespaces it declares, lies within the first bytes.
  std::ifstream arquivo(caminho, std::ios::binary);
  std::string inicio(64 * 1024, '\0');
  arquivo.read(inicio.data(), static_cast<std::streamsize>(inicio.size()));
  inicio.resize(static_cast<size_t>(arquivo.gcount()));
  Raiz raiz;
  try {
    xml::LeitorXml leitor(raiz, 0);
    leitor.Ler(inicio);
  } catch (const xml::FalhaXml&) {
    return false;
  }
  return raiz.documento;
}

std::unique_ptr<Pasta> AbrirOds(const std::string& caminho) {
  return std::make_unique<PastaOds>(caminho);
}

}  // namespace caldoria::workbook
