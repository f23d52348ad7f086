#pragma once

#include <cstdio>
#include <string>

#include "platform/presentation/Apresentacao.h"

// A run that shows nothing but its errors: the benchmarks time the work, not a display.
class SemTela : public caldoria::Apresentacao {
 public:
  void Fase(const std::string&) override {}
  void Status(const std::string&) override {}
  void MaximoBarra(int32_t) override {}
  void PosicaoBarra(int32_t) override {}
  void Alerta(const std::string&) override {}
  void MostrarErro(const std::string& texto) override { std::fprintf(stderr, "%s\n", texto.c_str()); }
  void Informacao(const std::string&) override {}
};
