# xlrd as a user reads a large xls: the whole workbook (xlrd has no streaming mode), then every
# value of the first worksheet.
#   ler_xlrd.py ARQUIVO
import sys

import xlrd

livro = xlrd.open_workbook(sys.argv[1])
aba = livro.sheet_by_index(0)
valores = 0
for linha in range(aba.nrows):
    for valor in aba.row_values(linha):
        if valor != "":
            valores += 1
print(valores)
