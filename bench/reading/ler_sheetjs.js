// SheetJS as a user reads a large sheet: the dense layout (its faster one for big sheets), then
// the first worksheet converted to CSV, so that every cell is read and formatted.
//   NODE_PATH=<folder with xlsx installed> node ler_sheetjs.js ARQUIVO
const XLSX = require("xlsx");

const livro = XLSX.readFile(process.argv[2], { dense: true });
const csv = XLSX.utils.sheet_to_csv(livro.Sheets[livro.SheetNames[0]]);
process.stdout.write(csv.length + "\n");
