# The workbook formats the tool reads: one line per file extension, in the order the window's file
# dialog lists them (the Excel types as the shops' old tool listed them, then OpenDocument, the
# format of LibreOffice). Each gives the extension, the reader's folder beside this file (its library
# caldoria_workbook_FOLDER, which defines the reader), the MIME type desktops give such files, and
# the dialog entry that lists it. The readers' build and link, the dialog's filter, the desktop
# entry's MIME types, the bash completion and the fuzz targets all come from this table; the
# opening (AbrirPasta.cpp) tells a file's format from its content and names each reader once.
#
#                  extension  reader  MIME type                                                  dialog entry
caldoria_extensao(xlsx        xlsx    application/vnd.openxmlformats-officedocument.spreadsheetml.sheet "Planilha do MS Excel")
caldoria_extensao(xls         xls     application/vnd.ms-excel                                   "Planilha do MS Excel")
caldoria_extensao(csv         csv     text/csv                                                   "Planilha do MS Excel")
caldoria_extensao(xlsm        xlsx    application/vnd.ms-excel.sheet.macroEnabled.12             "Planilha do MS Excel")
caldoria_extensao(ods         ods     application/vnd.oasis.opendocument.spreadsheet             "Planilha OpenDocument")
caldoria_extensao(fods        ods     application/vnd.oasis.opendocument.spreadsheet-flat-xml    "Planilha OpenDocument")
