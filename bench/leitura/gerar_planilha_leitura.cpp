// Writes a product list as large as the reading benchmark needs: eight heading rows like an
// operator's list, then one product a row over twelve columns (a code, a reference, a description
// with accents, a unit, a group kept as text, a price and a cost with decimals, a stock with gaps,
// a date stored as a serial number, a barcode, a brand, a note that is mostly empty).
//
//   gerar_planilha_leitura SAIDA.xlsx LINHAS [--memoria-constante]
//
// LINHAS counts every row of the sheet, the headings included (up to 1,048,576). Without
// --memoria-constante the texts go to the shared string table, as Excel saves them; with it
// libxlsxwriter writes each row as it comes and stores the texts inline, which is the only way to
// write a full-height sheet without holding it all in memory.

#include <xlsxwriter.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kMaxLinhas = 1048576;
constexpr uint32_t kCabecalho = 8;

// A fixed sequence, so that every run writes the same file.
class Sorteio {
 public:
  uint32_t Proximo() {
    estado_ ^= estado_ << 13;
    estado_ ^= estado_ >> 7;
    estado_ ^= estado_ << 17;
    return static_cast<uint32_t>(estado_ >> 32);
  }
  uint32_t Ate(uint32_t n) { return Proximo() % n; }
  template <typename T, size_t N>
  const T& De(const std::array<T, N>& lista) {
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
constexpr std::array<const char*, 8> kGrupos = {"010", "020", "030", "040", "050", "060", "070", "080"};
constexpr std::array<const char*, 8> kMarcas = {"Tramontina",    "Vonder",        "Gedore",
                                                "Irmãos Açores", "Ciço & Filhos", "São Jorge Ferragens",
                                                "Pirelli",       "Eletro Ômega"};
constexpr std::array<const char*, 4> kNotas = {"Promoção", "Sob encomenda", "Última unidade",
                                               "Preço válido até março"};

void Cabecalho(lxw_worksheet* aba) {
  worksheet_write_string(aba, 0, 0, "Loja Caldoria - Lista de produtos", nullptr);
  worksheet_write_string(aba, 1, 0, "Atualizada em 15/12/2026", nullptr);
  worksheet_write_string(aba, 3, 0, "Fornecedor: Distribuidora São João", nullptr);
  worksheet_write_string(aba, 5, 0, "Preços em reais", nullptr);
  constexpr std::array<const char*, 12> titulos = {"Código",   "Referência", "Descrição", "Unidade",
                                                   "Grupo",    "Preço",      "Custo",     "Estoque",
                                                   "Cadastro", "EAN",        "Marca",     "Observação"};
  for (lxw_col_t c = 0; c < titulos.size(); ++c) worksheet_write_string(aba, 7, c, titulos[c], nullptr);
}

void Produto(lxw_worksheet* aba, lxw_row_t linha, uint32_t n, Sorteio& sorteio, lxw_format* moeda,
             lxw_format* data) {
  char texto[160];
  worksheet_write_number(aba, linha, 0, n, nullptr);
  std::snprintf(texto, sizeof texto, "REF-%06u", n);
  worksheet_write_string(aba, linha, 1, texto, nullptr);
  std::snprintf(texto, sizeof texto, "%s %s %s - cód. %u", sorteio.De(kItens), sorteio.De(kMateriais),
                sorteio.De(kMedidas), n);
  worksheet_write_string(aba, linha, 2, texto, nullptr);
  worksheet_write_string(aba, linha, 3, sorteio.De(kUnidades), nullptr);
  worksheet_write_string(aba, linha, 4, sorteio.De(kGrupos), nullptr);
  const uint32_t centavos = 5 + sorteio.Ate(250000);
  worksheet_write_number(aba, linha, 5, centavos / 100.0, moeda);
  worksheet_write_number(aba, linha, 6, (centavos * 62 / 100) / 100.0, moeda);
  if (sorteio.Ate(7) != 0) worksheet_write_number(aba, linha, 7, sorteio.Ate(5000), nullptr);
  worksheet_write_number(aba, linha, 8, 40179 + sorteio.Ate(6200), data);  // 2010 to 2026
  if (sorteio.Ate(10) != 0)
    worksheet_write_number(aba, linha, 9, 7890000000000.0 + sorteio.Ate(1000000000), nullptr);
  worksheet_write_string(aba, linha, 10, sorteio.De(kMarcas), nullptr);
  if (sorteio.Ate(5) == 0) worksheet_write_string(aba, linha, 11, sorteio.De(kNotas), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const bool constante = argc == 4 && std::strcmp(argv[3], "--memoria-constante") == 0;
  const long linhas = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if ((argc != 3 && !constante) || linhas <= kCabecalho || linhas > kMaxLinhas) {
    std::fprintf(stderr, "usage: gerar_planilha_leitura SAIDA.xlsx LINHAS [--memoria-constante]\n");
    return 2;
  }
  lxw_workbook_options opcoes{};
  opcoes.constant_memory = constante ? LXW_TRUE : LXW_FALSE;
  opcoes.use_zip64 = LXW_TRUE;
  lxw_workbook* pasta = workbook_new_opt(argv[1], &opcoes);
  if (!pasta) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  lxw_worksheet* aba = workbook_add_worksheet(pasta, "Produtos");
  lxw_format* moeda = workbook_add_format(pasta);
  format_set_num_format(moeda, "#,##0.00");
  lxw_format* data = workbook_add_format(pasta);
  format_set_num_format(data, "dd/mm/yyyy");

  Cabecalho(aba);
  Sorteio sorteio;
  for (lxw_row_t linha = kCabecalho; linha < static_cast<lxw_row_t>(linhas); ++linha)
    Produto(aba, linha, linha - kCabecalho + 1, sorteio, moeda, data);
  const lxw_error erro = workbook_close(pasta);
  if (erro != LXW_NO_ERROR) {
    std::fprintf(stderr, "%s: %s\n", argv[1], lxw_strerror(erro));
    return 1;
  }
  return 0;
}
