// The reading benchmark's xls: the first worksheet of an xlsx saved again by SheetJS as Excel 97-2003
// (BIFF8), texts in the shared string table as Excel saves them.
//   NODE_PATH=<folder with xlsx installed> node gravar_xls_sheetjs.js ENTRADA.xlsx SAIDA.xls
const XLSX = require("xlsx");

const livro = XLSX.readFile(process.argv[2], { dense: true, cellDates: false });
XLSX.writeFile(livro, process.argv[3], { bookType: "biff8", bookSST: true });
