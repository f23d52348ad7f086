#pragma once

#include <QRegularExpression>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/janela/Dialogos.h"

namespace caldoria::teste {

// The window's dialogs answered in advance: the next file a file dialog gives, the next password;
// every message box is recorded and closed at once. A dialog nobody answered is cancelled and noted
// in `semResposta`, for the test to fail on.
class DialogosRespondidos : public janela::Dialogos {
 public:
  struct Caixa {
    Tipo tipo;
    QString texto;
    bool operator==(const Caixa&) const = default;
  };

  std::deque<QString> arquivos;               // "" answers Cancel
  std::deque<std::optional<QString>> senhas;  // nullopt answers Cancel
  std::vector<Caixa> caixas;
  std::vector<QString> filtros;
  std::vector<QString> usuariosDaSenha;
  std::vector<QString> semResposta;
  // Runs while a box is open, as the operator would look at the window then.
  std::function<void(const Caixa&)> aoMostrar;

  void Mensagem(QWidget*, Tipo tipo, const QString& texto) override {
    caixas.push_back({tipo, texto});
    if (aoMostrar) aoMostrar(caixas.back());
  }
  QString AbrirArquivo(QWidget*, const QString& filtro) override {
    filtros.push_back(filtro);
    if (arquivos.empty()) {
      semResposta.push_back(filtro);
      return {};
    }
    QString proximo = arquivos.front();
    arquivos.pop_front();
    return proximo;
  }
  std::optional<QString> PedirSenha(QWidget*, const QString& usuario) override {
    usuariosDaSenha.push_back(usuario);
    if (senhas.empty()) {
      semResposta.push_back(QStringLiteral("senha de ") + usuario);
      return std::nullopt;
    }
    const bool respondeu = senhas.front().has_value();
    const QString senha = senhas.front().value_or(QString());
    senhas.pop_front();
    if (!respondeu) return std::nullopt;
    return senha;
  }
};

// The boxes with their first line only: what a test of the window's flow compares, the success box's
// counts and hints being the controller's (tests/controller).
inline std::vector<DialogosRespondidos::Caixa> Titulos(std::vector<DialogosRespondidos::Caixa> caixas) {
  for (auto& caixa : caixas)
    caixa.texto = caixa.texto.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
  return caixas;
}

}  // namespace caldoria::teste
