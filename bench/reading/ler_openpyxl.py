# openpyxl as a user reads a large sheet: read-only mode, every value of the first worksheet.
#   ler_openpyxl.py ARQUIVO
import sys

import openpyxl

livro = openpyxl.load_workbook(sys.argv[1], read_only=True)
valores = 0
for linha in livro.worksheets[0].iter_rows(values_only=True):
    for valor in linha:
        if valor is not None:
            valores += 1
livro.close()
print(valores)
