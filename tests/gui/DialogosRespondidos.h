#pragma once

#include <QRegularExpression>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/window/Dialogos.h"

namespace caldoria::test {

// The window's dialogs answered in advance: the next file a file dialog gives, the next password,
// the next question's button, the next copy chosen; every message box and question is recorded and
// closed at once. A dialog nobody answered is cancelled and noted in `semResposta`, for the test to
// fail on.
class DialogosRespondidos : public window::Dialogos {
 public:
  struct Caixa {
    Tipo tipo;
    QString texto;
    bool operator==(const Caixa&) const = default;
  };
  struct Pergunta {
    QString titulo, texto, sim, nao;
  };

  std::deque<QString> arquivos;               // "" answers Cancel
  std::deque<std::optional<QString>> senhas;  // nullopt answers Cancel
  std::deque<bool> confirmacoes;              // true answers the question's first button
  std::deque<std::optional<int>> copias;      // the index of the copy chosen; nullopt answers Cancel
  std::vector<Caixa> caixas;
  std::vector<Pergunta> perguntas;
  std::vector<QStringList> listasDeCopias;
  std::vector<QString> filtros;
  std::vector<QString> usuariosDaSenha;
  std::vector<QString> semResposta;
  // Run while a box or a question is open, as the operator would look at the window then.
  std::function<void(const Caixa&)> aoMostrar;
  std::function<void(const Pergunta&)> aoPerguntar;

  void Mensagem(QWidget*, Tipo tipo, const QString& texto) override {
    caixas.push_back({tipo, texto});
    if (aoMostrar) aoMostrar(caixas.back());
  }
  QString AbrirArquivo(QWidget*, const QString& filtro) override {
    filtros.push_back(filtro);
    return Proxima(arquivos, filtro).value_or(QString());
  }
  std::optional<QString> PedirSenha(QWidget*, const QString& usuario) override {
    usuariosDaSenha.push_back(usuario);
    return Proxima(senhas, QStringLiteral("senha de ") + usuario).value_or(std::nullopt);
  }
  bool Confirmar(QWidget*, const QString& titulo, const QString& texto, const QString& sim,
                 const QString& nao) override {
    perguntas.push_back({titulo, texto, sim, nao});
    if (aoPerguntar) aoPerguntar(perguntas.back());
    return Proxima(confirmacoes, titulo).value_or(false);
  }
  std::optional<int> EscolherCopia(QWidget*, const QStringList& linhas) override {
    listasDeCopias.push_back(linhas);
    return Proxima(copias, QStringLiteral("lista de cópias")).value_or(std::nullopt);
  }

 private:
  template <typename Resposta>
  std::optional<Resposta> Proxima(std::deque<Resposta>& respostas, const QString& dialogo) {
    if (respostas.empty()) {
      semResposta.push_back(dialogo);
      return std::nullopt;
    }
    Resposta proxima = respostas.front();
    respostas.pop_front();
    return proxima;
  }
};

// The boxes with their first line only: what a test of the window's flow compares, the success box's
// counts and hints being the controller's (tests/controller).
inline std::vector<DialogosRespondidos::Caixa> Titulos(std::vector<DialogosRespondidos::Caixa> caixas) {
  for (auto& caixa : caixas)
    caixa.texto = caixa.texto.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
  return caixas;
}

}  // namespace caldoria::test
