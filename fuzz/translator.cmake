# The Oracle-to-SQLite translator: any text in, a translation that keeps every literal, bind
# variable and token of the statement, or a refusal naming the construct.
add_executable(fuzz_translator_seeds ${CMAKE_CURRENT_LIST_DIR}/translator_seeds.cpp)
target_link_libraries(fuzz_translator_seeds PRIVATE vm_ven111_queries Qt6::Core)
velmora_add_fuzzer(fuzz_translator SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_translator.cpp LIBS vm_db
                   SEEDS fuzz_translator_seeds)
