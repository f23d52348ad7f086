#include "platform/workbook/xml/AdiantadorXml.h"

#include <algorithm>
#include <system_error>

namespace caldoria::workbook::xml {

Adiantador::Adiantador(LeitorXml& leitor)
    : leitor_(leitor), pedaco_(leitor.adiantamento_.pedaco), marca_("<" + leitor.nomeAdiantado_) {
  const unsigned trabalhadores = leitor.adiantamento_.trabalhadores;
  // A piece more than the workers, the one being handed on: that is all the memory the parsing
  // ahead takes.
  vagas_.resize(trabalhadores + 1);
  try {
    for (unsigned i = 0; i < trabalhadores; ++i) trabalhadores_.emplace_back([this] { Trabalhar(); });
  } catch (const std::system_error&) {
    // with the threads there are, or in turn without any
  }
  if (trabalhadores_.empty()) {
    vagas_.resize(1);
    emTurno_ = std::make_unique<LeitorXml>(nenhum_, 0, Adiantamento{});
  }
}

Adiantador::~Adiantador() {
  {
    const std::lock_guard trava(mutex_);
    parar_ = true;
  }
  trabalho_.notify_all();
  for (std::thread& t : trabalhadores_) t.join();
}

void Adiantador::Receber(std::string_view bytes) {
  fila_.append(bytes);
  Cortar(false);
}

void Adiantador::Esgotar() {
  Cortar(true);
}

// Where a sibling starts in fila_, from `de` on: "<" and its name, then what may follow a name in a
// tag. npos when there is none yet.
size_t Adiantador::Corte(size_t de) const {
  const std::string_view fila(fila_);
  for (size_t k = de; (k = fila.find(marca_, k)) != std::string_view::npos; ++k) {
    const size_t depois = k + marca_.size();
    if (depois == fila.size()) return std::string_view::npos;  // what follows is yet to come
    const char c = fila[depois];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/') return k;
  }
  return std::string_view::npos;
}

void Adiantador::Cortar(bool fim) {
  while (!leitor_.Parou()) {
    if (encerrado_ || (semente_ && leitor_.menorNivel_ < leitor_.nivelAdiantado_)) {
      encerrado_ = true;
      LerEmTurno(fila_.size());
      break;
    }
    if (!noCorte_) {
      const size_t corte = Corte(inicio_);
      if (corte == std::string_view::npos) {
        // What may be the start of a sibling waits for the next bytes.
        LerEmTurno(fim ? fila_.size()
                       : std::max(inicio_, fila_.size() - std::min(fila_.size(), marca_.size())));
        break;
      }
      LerEmTurno(corte);
      noCorte_ = true;
      if (!semente_ && !leitor_.Parou()) {
        leitor_.menorNivel_ = leitor_.inicioNome_.size();
        if (leitor_.EntrePedacos()) {
          semente_ = std::make_unique<LeitorXml>(nenhum_, 0, Adiantamento{});
          semente_->Semear(leitor_);
          if (LeitorXml::Livre(leitor_.manipulador_)) copia_ = leitor_.manipulador_.Copiar();
        } else {
          LerEmTurno(corte + 1);  // not between siblings there: the next one, then
          noCorte_ = false;
        }
      }
      continue;
    }
    const size_t corte = Corte(inicio_ + pedaco_);
    if (corte == std::string_view::npos) {
      if (fim) {
        LerEmTurno(fila_.size());
      } else if (fila_.size() - inicio_ > 16 * pedaco_) {
        // No sibling for long: read in turn up to the next one.
        LerEmTurno(fila_.size() - marca_.size());
        noCorte_ = false;
      }
      break;
    }
    Enviar(corte);
  }
  fila_.erase(0, inicio_);
  inicio_ = 0;
}

void Adiantador::Enviar(size_t ate) {
  if (enviados_ - entregues_ == vagas_.size()) EntregarProximo();  // the oldest first
  if (leitor_.Parou()) return;
  Vaga& vaga = vagas_[enviados_ % vagas_.size()];
  vaga.pedaco.bytes.assign(fila_, inicio_, ate - inicio_);
  inicio_ = ate;
  if (emTurno_) {
    Analisar(*emTurno_, emTurnoSemeado_, vaga);
    vaga.pronto = true;
    ++enviados_;
    EntregarProximo();
    return;
  }
  {
    const std::lock_guard trava(mutex_);
    vaga.pronto = false;
    ++enviados_;
  }
  trabalho_.notify_one();
  // Those already parsed are handed on while the workers go on.
  while (entregues_ < enviados_ && !leitor_.Parou()) {
    {
      const std::lock_guard trava(mutex_);
      if (!vagas_[entregues_ % vagas_.size()].pronto) return;
    }
    EntregarProximo();
  }
}

void Adiantador::EntregarProximo() {
  Vaga& vaga = vagas_[entregues_ % vagas_.size()];
  if (!emTurno_) {
    std::unique_lock trava(mutex_);
    pronto_.wait(trava, [&] { return vaga.pronto; });
  }
  ++entregues_;
  const std::unique_ptr<ManipuladorXml> copia = std::move(vaga.copia);
  if (vaga.pedaco.bom && leitor_.EntrePedacos()) {
    if (copia && leitor_.Assumir(*copia, vaga.pedaco)) {
      if (vaga.falha && !leitor_.Parou()) std::rethrow_exception(vaga.falha);
      return;
    }
    if (!copia_) return leitor_.Reproduzir(vaga.pedaco);  // read by a copy, a piece has no events
  }
  leitor_.LerEmTurno(vaga.pedaco.bytes);
}

// The pieces in flight come first.
void Adiantador::LerEmTurno(size_t ate) {
  while (entregues_ < enviados_ && !leitor_.Parou()) EntregarProximo();
  if (ate > inicio_ && !leitor_.Parou())
    leitor_.LerEmTurno(std::string_view(fila_).substr(inicio_, ate - inicio_));
  inicio_ = std::max(inicio_, ate);
}

void Adiantador::Trabalhar() {
  Nenhum nenhum;
  LeitorXml trabalhador(nenhum, 0, Adiantamento{});
  bool semeado = false;
  for (;;) {
    Vaga* vaga = nullptr;
    {
      std::unique_lock trava(mutex_);
      trabalho_.wait(trava, [this] { return parar_ || tomados_ < enviados_; });
      if (parar_) return;
      vaga = &vagas_[tomados_++ % vagas_.size()];
    }
    Analisar(trabalhador, semeado, *vaga);
    {
      const std::lock_guard trava(mutex_);
      vaga->pronto = true;
    }
    pronto_.notify_one();
  }
}

// A piece on this worker: through a copy of the handler, when it gives one, by a reader of its
// own; into events otherwise, by the worker's reader, kept where the last good piece left it.
void Adiantador::Analisar(LeitorXml& trabalhador, bool& semeado, Vaga& vaga) {
  vaga.copia.reset();
  vaga.falha = nullptr;
  try {
    if (copia_) {
      std::unique_ptr<ManipuladorXml> copia = copia_->Copiar();
      LeitorXml leitor(*copia, leitor_.maxBytesAlvo_, Adiantamento{});
      leitor.Semear(*semente_);
      leitor.LerPedaco(vaga.pedaco, &vaga.falha);
      if (vaga.pedaco.bom) vaga.copia = std::move(copia);
      return;
    }
    if (!semeado) trabalhador.Semear(*semente_);
    trabalhador.LerPedaco(vaga.pedaco);
    semeado = vaga.pedaco.bom;
  } catch (...) {
    vaga.pedaco.bom = semeado = false;
    vaga.copia.reset();
    vaga.falha = nullptr;
  }
}

}  // namespace caldoria::workbook::xml
