# odfpy as a user reads a large sheet: the document loaded, every value of the first table taken in
# its type (numbers, dates, the text of the paragraphs), repeats counted rather than expanded.
#   ler_odfpy.py ARQUIVO
import sys

from odf import teletype
from odf.opendocument import load
from odf.table import Table, TableCell, TableRow
from odf.text import P

documento = load(sys.argv[1])
tabela = documento.spreadsheet.getElementsByType(Table)[0]
valores = 0
for linha in tabela.getElementsByType(TableRow):
    vezes = int(linha.getAttribute("numberrowsrepeated") or 1)
    for celula in linha.getElementsByType(TableCell):
        tipo = celula.getAttribute("valuetype")
        if not tipo:
            continue
        if tipo in ("float", "currency", "percentage"):
            valor = float(celula.getAttribute("value"))
        elif tipo == "date":
            valor = celula.getAttribute("datevalue")
        else:
            valor = "\n".join(teletype.extractText(p) for p in celula.getElementsByType(P))
        valores += vezes * int(celula.getAttribute("numbercolumnsrepeated") or 1)
print(valores)
