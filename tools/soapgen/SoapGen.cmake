# Included by the folders that hold service descriptions (the generator target itself
# is defined in tools/soapgen, which CMake reaches later).
include_guard(GLOBAL)

# velmora_soap_binding(<target> <description file> [DEFINES NAME=VALUE...])
# Generates <Unit>.h / <Unit>.cpp into the build tree and adds them to <target>.
function(velmora_soap_binding target description)
  cmake_parse_arguments(B "" "" "DEFINES" ${ARGN})
  get_filename_component(_name ${description} NAME_WE)
  get_filename_component(_abs ${description} ABSOLUTE)
  set(_outdir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(_h ${_outdir}/${_name}.h)
  set(_cpp ${_outdir}/${_name}.cpp)
  set(_defs)
  foreach(_d ${B_DEFINES})
    list(APPEND _defs -D ${_d})
  endforeach()
  file(MAKE_DIRECTORY ${_outdir})
  add_custom_command(OUTPUT ${_h} ${_cpp}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:soapgen> ${_defs} -M ${_cpp}.d ${_abs} ${_h} ${_cpp} ${_name}.h
    DEPENDS soapgen ${_abs}
    DEPFILE ${_cpp}.d
    COMMENT "soapgen ${_name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_h} ${_cpp})
  target_include_directories(${target} PUBLIC ${_outdir})
endfunction()
