/*
 * Keeps in memory what a run would show, so nothing is displayed and no box waits for an answer.
 * Phase, bar limits and status hold the latest value, while every status and box text is also
 * appended in order of arrival.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/presentation/Apresentacao.h"

namespace caldoria::test {

// Records what a run shows, for the tests to look at.
class ApresentacaoGravada : public Apresentacao {
 public:
  void Fase(const std::string& texto) override { fase = texto; }
  void Status(const std::string& texto) override {
    status = texto;
    statusVistos.push_back(texto);
  }
  void MaximoBarra(int32_t valor) override { maximo = valor; }
  void PosicaoBarra(int32_t valor) override { posicao = valor; }
  void ProcessarMensagens() override { ++mensagensProcessadas; }
  // The three kinds of box share one list, so their relative order survives; the prefix tells them
  // apart.
  void Alerta(const std::string& texto) override { caixas.push_back("Alerta: " + texto); }
  void MostrarErro(const std::string& texto) override { caixas.push_back("Erro: " + texto); }
  void Informacao(const std::string& texto) override { caixas.push_back("Informacao: " + texto); }

  std::string fase = "...", status;
  std::vector<std::string> statusVistos, caixas;
  int32_t maximo = 100, posicao = 0;
  int mensagensProcessadas = 0;
};

}  // namespace caldoria::test
