// Opens the workbook as a calamine user would (the format from the file), reads worksheet 1 whole
// and prints each row's cells joined by TAB.
use calamine::{open_workbook_auto, Reader};
use std::io::{BufWriter, Write};

fn main() {
    let caminho = std::env::args().nth(1).expect("usage: ler_calamine FILE");
    let mut pasta = open_workbook_auto(&caminho).expect("cannot open the workbook");
    let aba = pasta
        .worksheet_range_at(0)
        .expect("the workbook has no worksheet")
        .expect("cannot read worksheet 1");
    let mut saida = BufWriter::with_capacity(1 << 16, std::io::stdout().lock());
    for linha in aba.rows() {
        for (i, celula) in linha.iter().enumerate() {
            if i > 0 {
                saida.write_all(b"\t").unwrap();
            }
            write!(saida, "{celula}").unwrap();
        }
        saida.write_all(b"\n").unwrap();
    }
    saida.flush().unwrap();
}
