# The SOAP reader's fuzz target, seeded from fuzz/corpus/soap.
# The libraries it reads through are instrumented for coverage too, or libFuzzer would see
# only the harness.
foreach(_t vm_core vm_soap vm_services)
  target_compile_options(${_t} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()

add_executable(soap_reader_fuzz ${CMAKE_CURRENT_LIST_DIR}/soap_reader_fuzz.cpp)
target_link_libraries(soap_reader_fuzz PRIVATE vm_soap vm_services)
target_compile_options(soap_reader_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(soap_reader_fuzz PRIVATE -fsanitize=fuzzer)
set_target_properties(soap_reader_fuzz PROPERTIES AUTOMOC OFF)

# Replays the seeds (and any crash kept among them) once: `ctest -R soap_reader_fuzz` in a fuzz build.
# The seeds are the golden messages of tests/soap, a crafted shared-reference chain, and one
# message per operation and type written by the target itself with sample values in every member
# (VELMORA_FUZZ_WRITE_SEEDS=<folder> soap_reader_fuzz).
add_test(NAME soap_reader_fuzz_seeds
         COMMAND soap_reader_fuzz -runs=0 -rss_limit_mb=2048 -dict=${CMAKE_CURRENT_LIST_DIR}/soap.dict
                 ${CMAKE_CURRENT_LIST_DIR}/corpus/soap)
set_tests_properties(soap_reader_fuzz_seeds PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_odr_violation=0" TIMEOUT 300)
