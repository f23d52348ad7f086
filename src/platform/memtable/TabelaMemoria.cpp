#include "platform/memtable/TabelaMemoria.h"

#include <map>

#include "platform/text/Erro.h"
#include "platform/text/Texto.h"

namespace caldoria {
namespace {

constexpr size_t kTamanhoBloco = 4 << 20;
constexpr size_t kMaxCabecalhoCampo = 20;  // a field's index and length, ten bytes at most each

// Seven bits a byte, the lowest first, the high bit set on all bytes but the last.
char* EscreverNumero(char* destino, size_t valor) {
  for (; valor >= 0x80; valor >>= 7) *destino++ = static_cast<char>(valor | 0x80);
  *destino++ = static_cast<char>(valor);
  return destino;
}

size_t LerNumero(std::string_view bytes, size_t& pos) {
  size_t valor = 0;
  for (int deslocamento = 0;; deslocamento += 7) {
    const auto b = static_cast<unsigned char>(bytes[pos++]);
    valor |= static_cast<size_t>(b & 0x7F) << deslocamento;
    if (b < 0x80) return valor;
  }
}

// Walks the fields of an encoded record.
template <typename F>
void Percorrer(std::string_view bytes, F&& visitar) {
  for (size_t pos = 0; pos < bytes.size();) {
    const size_t campo = LerNumero(bytes, pos);
    const size_t tamanho = LerNumero(bytes, pos);
    if (!visitar(campo, bytes.substr(pos, tamanho))) return;
    pos += tamanho;
  }
}

void Codificar(std::string& destino, size_t campo, std::string_view texto) {
  char cabecalho[kMaxCabecalhoCampo];
  const char* fim = EscreverNumero(EscreverNumero(cabecalho, campo), texto.size());
  destino.append(cabecalho, static_cast<size_t>(fim - cabecalho)).append(texto);
}

// The record with one field set anew, its fields kept in field order and empty ones left out.
std::string Reescrever(std::string_view registro, size_t campo, std::string_view texto) {
  std::map<size_t, std::string_view> textos;
  Percorrer(registro, [&](size_t c, std::string_view t) { return textos.emplace(c, t), true; });
  textos[campo] = texto;
  std::string saida;
  for (const auto& [c, t] : textos)
    if (!t.empty()) Codificar(saida, c, t);
  return saida;
}

}  // namespace

TabelaMemoria::TabelaMemoria(std::string nome) : nome_(std::move(nome)) {}

void TabelaMemoria::Fechar() {
  aberta_ = false;
  blocos_.clear();
  blocos_.shrink_to_fit();
  registros_.clear();
  registros_.shrink_to_fit();
  cursor_ = 0;
  inicioNovo_ = 0;
  emInclusao_ = false;
}

void TabelaMemoria::LimparDefinicoes() {
  campos_.clear();
  indicePorNome_.clear();
}

void TabelaMemoria::AdicionarCampo(const std::string& nome, size_t tamanho) {
  indicePorNome_[nome] = campos_.size();
  campos_.push_back({nome, tamanho});
}

void TabelaMemoria::Criar() {
  Fechar();
  aberta_ = true;
}

void TabelaMemoria::Acrescentar() {
  if (!aberta_) throw Erro(nome_ + ": Cannot perform this operation on a closed dataset");
  if (emInclusao_) Gravar();
  ultimoCampoNovo_ = -1;
  emInclusao_ = true;
}

void TabelaMemoria::ValidarCampo(size_t indiceCampo) const {
  if (indiceCampo >= campos_.size())
    throw Erro(Formatar("%s: Field '%s' not found", {nome_, std::to_string(indiceCampo + 1)}));
}

void TabelaMemoria::DefinirTexto(const std::string& campo, std::string_view texto) {
  DefinirTexto(IndiceCampo(campo), texto);
}

void TabelaMemoria::DefinirTexto(size_t indiceCampo, std::string_view texto) {
  ValidarCampo(indiceCampo);
  if (!emInclusao_) throw Erro(nome_ + ": Dataset not in edit or insert mode");
  texto = texto.substr(0, campos_[indiceCampo].tamanho);
  if (static_cast<int64_t>(indiceCampo) > ultimoCampoNovo_) {
    // The usual case: cells arrive left to right, so the field goes at the end.
    if (!texto.empty()) {
      Codificar(BlocoComEspaco(kMaxCabecalhoCampo + texto.size()), indiceCampo, texto);
      ultimoCampoNovo_ = static_cast<int64_t>(indiceCampo);
    }
    return;
  }
  // A field set again, or out of order. The last field written stays a bound of those present,
  // which is all the usual case needs.
  SubstituirNovo(Reescrever(Novo(), indiceCampo, texto));
}

void TabelaMemoria::Gravar() {
  if (!emInclusao_) return;
  BlocoComEspaco(0);  // an empty record too has a block to point into
  registros_.push_back(Postar());
  cursor_ = registros_.size() - 1;
  emInclusao_ = false;
}

std::string& TabelaMemoria::BlocoComEspaco(size_t bytes) {
  if (blocos_.empty() || blocos_.back().size() + bytes > blocos_.back().capacity()) {
    const std::string_view novo = Novo();
    std::string bloco;
    bloco.reserve(std::max(kTamanhoBloco, novo.size() + bytes));
    bloco.append(novo);
    if (!blocos_.empty()) blocos_.back().resize(inicioNovo_);
    blocos_.push_back(std::move(bloco));
    inicioNovo_ = 0;
  }
  return blocos_.back();
}

std::string_view TabelaMemoria::Novo() const {
  return blocos_.empty() ? std::string_view() : std::string_view(blocos_.back()).substr(inicioNovo_);
}

void TabelaMemoria::SubstituirNovo(std::string_view registro) {
  if (!blocos_.empty()) blocos_.back().resize(inicioNovo_);
  BlocoComEspaco(registro.size()).append(registro);
}

TabelaMemoria::Registro TabelaMemoria::Postar() {
  const std::string& bloco = blocos_.back();
  const Registro r{static_cast<uint32_t>(blocos_.size() - 1), static_cast<uint32_t>(inicioNovo_),
                   static_cast<uint32_t>(bloco.size() - inicioNovo_)};
  inicioNovo_ = bloco.size();
  return r;
}

void TabelaMemoria::AlterarTexto(size_t registro, size_t indiceCampo, std::string_view texto) {
  ValidarCampo(indiceCampo);
  Registro& alterado = registros_.at(registro);
  const std::string reescrito =
      Reescrever(Bytes(alterado), indiceCampo, texto.substr(0, campos_[indiceCampo].tamanho));
  // The record being filled, if any, stays at the end: it moves behind the rewritten one.
  const std::string pendente(Novo());
  SubstituirNovo(reescrito);
  alterado = Postar();
  SubstituirNovo(pendente);
}

std::string_view TabelaMemoria::Bytes(const Registro& r) const {
  return std::string_view(blocos_[r.bloco]).substr(r.inicio, r.tamanho);
}

void TabelaMemoria::Primeiro() {
  cursor_ = 0;
}

void TabelaMemoria::Proximo() {
  if (cursor_ < registros_.size()) ++cursor_;
}

bool TabelaMemoria::Fim() const {
  return cursor_ >= registros_.size();
}

size_t TabelaMemoria::IndiceCampo(const std::string& nome) const {
  const auto achado = indicePorNome_.find(nome);
  if (achado == indicePorNome_.end()) throw Erro(Formatar("%s: Field '%s' not found", {nome_, nome}));
  return achado->second;
}

std::string_view TabelaMemoria::Texto(const std::string& campo) const {
  return Texto(IndiceCampo(campo));
}

std::string_view TabelaMemoria::Texto(size_t indiceCampo) const {
  std::string_view achado;
  if (cursor_ < registros_.size())
    Percorrer(Bytes(registros_[cursor_]), [&](size_t c, std::string_view t) {
      if (c == indiceCampo) achado = t;
      return c < indiceCampo;
    });
  return achado;
}

size_t TabelaMemoria::BytesOcupados() const {
  size_t total = registros_.capacity() * sizeof(Registro);
  for (const auto& b : blocos_) total += b.capacity();
  return total;
}

}  // namespace caldoria
