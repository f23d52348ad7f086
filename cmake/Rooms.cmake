# One room per job, and each room seen only by the targets that link it. A target's include root
# holds links to its own headers alone, at their path under src/, so "platform/text/Erro.h" is found
# by what links caldoria_text and by nothing else: a lower room cannot include a higher one.
#
#   caldoria_expor(TARGET [HEADERS a.h b.h] [GENERATED c.h])   every .h of the current folder unless
#   HEADERS names some; GENERATED ones are made in the current binary folder (configure_file)
function(caldoria_expor alvo)
  cmake_parse_arguments(E "" "" "HEADERS;GENERATED" ${ARGN})
  if(NOT E_HEADERS)
    file(GLOB E_HEADERS CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  file(RELATIVE_PATH sala ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(raiz ${PROJECT_BINARY_DIR}/include/${alvo})
  file(REMOVE_RECURSE ${raiz})
  file(MAKE_DIRECTORY ${raiz}/${sala})
  foreach(h IN LISTS E_HEADERS)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${h} ${raiz}/${sala}/${h} SYMBOLIC)
  endforeach()
  foreach(h IN LISTS E_GENERATED)
    file(CREATE_LINK ${CMAKE_CURRENT_BINARY_DIR}/${h} ${raiz}/${sala}/${h} SYMBOLIC)
  endforeach()
  get_target_property(tipo ${alvo} TYPE)
  if(tipo STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${alvo} INTERFACE ${raiz})
  else()
    target_include_directories(${alvo} PUBLIC ${raiz})
  endif()
endfunction()
