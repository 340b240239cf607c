# The SOAP reader's fuzz target, seeded from fuzz/corpus/soap (the whole code base is built
# with coverage in a fuzz build, so libFuzzer sees the reader, not only the harness).
velmora_add_fuzzer(soap_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/soap_reader_fuzz.cpp LIBS vm_soap vm_services
                   CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/soap)
set_target_properties(soap_reader_fuzz PROPERTIES AUTOMOC OFF)

# Replays the seeds (and any crash kept among them) once: `ctest -R soap_reader_fuzz` in a fuzz build.
# The seeds are the golden messages of tests/soap, a crafted shared-reference chain, and one
# message per operation and type written by the target itself with sample values in every member
# (VELMORA_FUZZ_WRITE_SEEDS=<folder> soap_reader_fuzz).
add_test(NAME soap_reader_fuzz_seeds
         COMMAND soap_reader_fuzz -runs=0 -rss_limit_mb=2048 -dict=${CMAKE_CURRENT_LIST_DIR}/soap.dict
                 ${CMAKE_CURRENT_LIST_DIR}/corpus/soap)
set_tests_properties(soap_reader_fuzz_seeds PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_odr_violation=0" TIMEOUT 300)
