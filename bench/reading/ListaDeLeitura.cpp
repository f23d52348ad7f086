/*
 * Generates a made-up product list and hands it cell by cell to a DestinoLeitura, which decides
 * the file format. Fixed heading rows come first, then one call of Produto for each remaining row.
 * One Sorteio runs through all the rows, so each value depends on the number of draws before it:
 * adding, removing or reordering a draw changes the rest of the list.
 */
#include "ListaDeLeitura.h"

#include <array>
#include <cstdio>

namespace {

// A fixed sequence, so that every run writes the same file.
class Sorteio {
 public:
  uint32_t Proximo() {
    // A xorshift step: it never reaches zero from a nonzero start, while a zero state would stay
    // zero for good.
    estado_ ^= estado_ << 13;
    estado_ ^= estado_ >> 7;
    estado_ ^= estado_ << 17;
    return static_cast<uint32_t>(estado_ >> 32);
  }
  uint32_t Ate(uint32_t n) { return Proximo() % n; }
  template <typename T, size_t N>
  const T& De(const std::array<T, N>& lista) {
    // The index is below N, the declared size. A table with fewer entries than its size would
    // yield null pointers.
    return lista[Ate(N)];
  }

 private:
  uint64_t estado_ = 0x9E3779B97F4A7C15ull;
};

constexpr std::array<const char*, 16> kItens = {
    "Parafuso sextavado", "Porca sextavada", "Arruela lisa",  "Bucha de nylon",
    "Tinta acrílica",     "Pincel chato",    "Fita isolante", "Cabo flexível",
    "Disjuntor unipolar", "Tomada 2P+T",     "Lâmpada LED",   "Registro de pressão",
    "Joelho 90º",         "Cola de contato", "Lixa d'água",   "Chave de fenda"};
constexpr std::array<const char*, 8> kMateriais = {"aço inox",     "latão",    "zincado",  "galvanizado",
                                                   "PVC soldável", "alumínio", "cerâmica", "borracha"};
constexpr std::array<const char*, 8> kMedidas = {"1/4\" x 2\"", "3/8\"", "M8 x 40mm", "2,5mm²",
                                                 "18L",         "20A",   "9W 6500K",  "nº 2"};
constexpr std::array<const char*, 6> kUnidades = {"UN", "CX", "PC", "KG", "MT", "LT"};
// Kept as text because a number would lose the leading zero, "010" becoming 10.
constexpr std::array<const char*, 8> kGrupos = {"010", "020", "030", "040", "050", "060", "070", "080"};
constexpr std::array<const char*, 8> kMarcas = {"Tramontina",    "Vonder",        "Gedore",
                                                "Irmãos Açores", "Ciço & Filhos", "São Jorge Ferragens",
                                                "Pirelli",       "Eletro Ômega"};
constexpr std::array<const char*, 4> kNotas = {"Promoção", "Sob encomenda", "Última unidade",
                                               "Preço válido até março"};

// Rows 2, 4 and 6 get no cells, so the destination has to cope with skipped rows. The titles in
// row 7 follow the column numbers used in Produto.
void Cabecalho(DestinoLeitura& aba) {
  aba.Texto(0, 0, "Loja Caldoria - Lista de produtos");
  aba.Texto(1, 0, "Atualizada em 15/12/2026");
  aba.Texto(3, 0, "Fornecedor: Distribuidora São João");
  aba.Texto(5, 0, "Preços em reais");
  constexpr std::array<const char*, 12> titulos = {"Código",   "Referência", "Descrição", "Unidade",
                                                   "Grupo",    "Preço",      "Custo",     "Estoque",
                                                   "Cadastro", "EAN",        "Marca",     "Observação"};
  for (uint16_t c = 0; c < titulos.size(); ++c) aba.Texto(7, c, titulos[c]);
}

void Produto(DestinoLeitura& aba, uint32_t linha, uint32_t n, Sorteio& sorteio) {
  constexpr auto moeda = DestinoLeitura::Formato::Moeda;
  constexpr auto data = DestinoLeitura::Formato::Data;
  constexpr auto geral = DestinoLeitura::Formato::Geral;
  char texto[160];
  aba.Numero(linha, 0, n, geral);
  // Padded to six digits, so 42 gives REF-000042; from 1,000,000 on it simply grows longer. The
  // buffer is reused for the description, so a destination must be done with the pointer when
  // Texto returns.
  std::snprintf(texto, sizeof texto, "REF-%06u", n);
  aba.Texto(linha, 1, texto);
  std::snprintf(texto, sizeof texto, "%s %s %s - cód. %u", sorteio.De(kItens), sorteio.De(kMateriais),
                sorteio.De(kMedidas), n);
  aba.Texto(linha, 2, texto);
  aba.Texto(linha, 3, sorteio.De(kUnidades));
  aba.Texto(linha, 4, sorteio.De(kGrupos));
  // From 5 to 250,004 cents, that is 0.05 to 2500.04.
  const uint32_t centavos = 5 + sorteio.Ate(250000);
  aba.Numero(linha, 5, centavos / 100.0, moeda);
  // The cost is 62% of the price, cut to whole cents by the integer division: 1999 cents give
  // 123938 / 100 = 1239, so 12.39.
  aba.Numero(linha, 6, (centavos * 62 / 100) / 100.0, moeda);
  // One product in seven or so gets no stock cell at all, and then the second draw is not made
  // either.
  if (sorteio.Ate(7) != 0) aba.Numero(linha, 7, sorteio.Ate(5000), geral);
  aba.Numero(linha, 8, 40179 + sorteio.Ate(6200), data);  // 2010 to 2026
  // Stays at 13 digits, which a double holds exactly.
  if (sorteio.Ate(10) != 0) aba.Numero(linha, 9, 7890000000000.0 + sorteio.Ate(1000000000), geral);
  aba.Texto(linha, 10, sorteio.De(kMarcas));
  if (sorteio.Ate(5) == 0) aba.Texto(linha, 11, sorteio.De(kNotas));
}

}  // namespace

void EscreverListaDeLeitura(DestinoLeitura& destino, uint32_t linhas) {
  Cabecalho(destino);
  Sorteio sorteio;
  // Row 8 holds product 1, so linhas = 10 writes products 1 and 2; with 8 or fewer, only the
  // headings come out.
  for (uint32_t linha = kCabecalhoLeitura; linha < linhas; ++linha)
    Produto(destino, linha, linha - kCabecalhoLeitura + 1, sorteio);
}
