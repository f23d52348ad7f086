# The tests' and the benchmarks' scratch databases (CriarBanco.h), a target of its own so that the
# benchmarks build without the tests. Whichever comes first defines it. Its include root holds only
# support/CriarBanco.h.
include_guard(GLOBAL)
add_library(caldoria_test_database STATIC ${CMAKE_CURRENT_LIST_DIR}/CriarBanco.cpp)
target_link_libraries(caldoria_test_database PUBLIC caldoria_firebird)
set(raiz ${PROJECT_BINARY_DIR}/include/caldoria_test_database)
file(REMOVE_RECURSE ${raiz})
file(MAKE_DIRECTORY ${raiz}/support)
file(CREATE_LINK ${CMAKE_CURRENT_LIST_DIR}/CriarBanco.h ${raiz}/support/CriarBanco.h SYMBOLIC)
target_include_directories(caldoria_test_database PUBLIC ${raiz})
