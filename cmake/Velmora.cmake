# Shared build helpers.

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELMORA_FUZZ)
  # Coverage for libFuzzer in every library a fuzz target links; the targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()

# Folders are filled by separate pieces of work; a folder without a CMakeLists.txt yet is skipped.
macro(velmora_subdirs)
  foreach(_d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/CMakeLists.txt)
      add_subdirectory(${_d})
    endif()
  endforeach()
endmacro()

# Every module part is an OBJECT library registered here; libvelmora.so and the
# whole-archive static library velmora_static are assembled from this list in host/.
set_property(GLOBAL PROPERTY VELMORA_MODULE_PARTS "")
function(velmora_module_part target)
  set_property(GLOBAL APPEND PROPERTY VELMORA_MODULE_PARTS ${target})
endfunction()

# A QtTest executable registered with CTest, run offscreen unless QT_QPA_PLATFORM names a platform.
function(velmora_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/DefaultPlatform.cpp)
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1;QT_LOGGING_RULES=*.debug=false"
    TIMEOUT 300)
endfunction()
