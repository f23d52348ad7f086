# Reads the table of workbook formats (src/platform/workbook/Formatos.cmake) into lists every folder
# sees, and the texts made from it:
#   CALDORIA_LEITORES_DE_PLANILHA   the readers' folders, each once, in the table's order
#   CALDORIA_PRIMEIRA_EXTENSAO_<r>  the first extension of reader r (its fuzz target's input name)
#   CALDORIA_MIME_DE_PLANILHAS      the MIME types, each followed by ';', as a desktop entry lists them
#   CALDORIA_GLOB_DE_PLANILHAS      the extensions joined by '|', for bash's @(...)
#   CALDORIA_FILTRO_DE_PLANILHAS    the file dialog's filter: each entry, its patterns, all joined by '|'
set(CALDORIA_LEITORES_DE_PLANILHA)
set(_caldoria_extensoes)
set(_caldoria_mimes)
set(_caldoria_entradas)

macro(caldoria_extensao extensao leitor mime entrada)
  list(APPEND _caldoria_extensoes ${extensao})
  list(APPEND _caldoria_mimes ${mime})
  if(NOT "${leitor}" IN_LIST CALDORIA_LEITORES_DE_PLANILHA)
    list(APPEND CALDORIA_LEITORES_DE_PLANILHA ${leitor})
    set(CALDORIA_PRIMEIRA_EXTENSAO_${leitor} ${extensao})
  endif()
  if(NOT "${entrada}" IN_LIST _caldoria_entradas)
    list(APPEND _caldoria_entradas "${entrada}")
  endif()
  list(APPEND _caldoria_padroes_${entrada} "*.${extensao}")
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/../src/platform/workbook/Formatos.cmake)

# Built with string(APPEND): a ';' inside a list's element would split it.
set(CALDORIA_MIME_DE_PLANILHAS)
foreach(mime IN LISTS _caldoria_mimes)
  string(APPEND CALDORIA_MIME_DE_PLANILHAS "${mime};")
endforeach()
string(JOIN "|" CALDORIA_GLOB_DE_PLANILHAS ${_caldoria_extensoes})
set(CALDORIA_FILTRO_DE_PLANILHAS)
foreach(entrada IN LISTS _caldoria_entradas)
  set(padroes)
  foreach(padrao IN LISTS "_caldoria_padroes_${entrada}")
    if(padroes)
      string(APPEND padroes ";")
    endif()
    string(APPEND padroes "${padrao}")
  endforeach()
  if(CALDORIA_FILTRO_DE_PLANILHAS)
    string(APPEND CALDORIA_FILTRO_DE_PLANILHAS "|")
  endif()
  string(APPEND CALDORIA_FILTRO_DE_PLANILHAS "${entrada} (${padroes})|${padroes}")
endforeach()
