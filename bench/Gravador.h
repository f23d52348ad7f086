#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ExecucaoConversao.h"
#include "conversion/DestinoSql.h"
#include "excel/TDMCotrolaExcel.h"
#include "platform/memtable/TabelaMemoria.h"

// Keeps what a run sends, to send it again as a floor: the statement texts, or the one statement
// with markers and each row's values (one after the other, NUL between them, which no value holds).
class Gravador : public caldoria::DestinoSql {
 public:
  explicit Gravador(bool parametros) : parametros_(parametros) {}
  void IniciarTransacao() override { aberta_ = true; }
  void Confirmar() override { aberta_ = false; }
  void Desfazer() override { aberta_ = false; }
  bool TransacaoAberta() const override { return aberta_; }
  void Executar(std::string_view sql) override { textos.emplace_back(sql); }
  bool AceitaParametros() const override { return parametros_; }
  void ExecutarComParametros(std::string_view sql, std::span<const std::string> valores) override {
    comando = sql;
    inicioLinha.push_back(valores_.size());
    for (const auto& v : valores) (valores_ += v) += '\0';
    quantidade = valores.size();
  }

  // Row `i`'s values into `destino`.
  void Valores(size_t i, std::vector<std::string>& destino) const {
    destino.resize(quantidade);
    size_t p = inicioLinha[i];
    for (auto& v : destino) {
      const size_t fim = valores_.find('\0', p);
      v.assign(valores_, p, fim - p);
      p = fim + 1;
    }
  }

  std::vector<std::string> textos;
  std::string comando;
  std::vector<size_t> inicioLinha;
  size_t quantidade = 0;

 private:
  bool parametros_, aberta_ = false;
  std::string valores_;
};

// What a run sends, kept for the floors, through the run's own sequence into a destination that only
// keeps it.
inline void Gravar(const std::filesystem::path& lista, caldoria::DestinoSql& destino,
                   caldoria::Apresentacao& tela) {
  caldoria::TabelaMemoria tabela("cdsTabelaTemp");
  caldoria::TDMCotrolaExcel excel;
  excel.AbrirPlanilha(lista.string());
  excel.ObterAbas();
  caldoria::ExecutarRodada(excel, 1, std::nullopt, tabela, destino, tela);
}
