# One interface target that carries the standard and the warnings; every target links it.
add_library(zentrix_common INTERFACE)
target_compile_features(zentrix_common INTERFACE cxx_std_20)
target_compile_options(zentrix_common INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>)

# Turns a text file into a C++ source holding it as a string_view (used for the schema and the
# reference rows, so that the programs can build a database without files beside them).
function(zentrix_embed_files out_cpp namespace)
  set(body "// Generated at build time. Do not edit.\n#include \"store/embedded_data.h\"\n\nnamespace ${namespace} {\nconst std::vector<EmbeddedFile>& embeddedFiles()\n{\n    static const std::vector<EmbeddedFile> files = {\n")
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 name)
    list(GET parts 1 path)
    file(READ "${path}" content)
    # Split into chunks to stay below compiler limits on one literal.
    string(LENGTH "${content}" len)
    set(pieces "")
    set(pos 0)
    while(pos LESS len)
      string(SUBSTRING "${content}" ${pos} 30000 chunk)
      string(APPEND pieces "R\"zxq(${chunk})zxq\"\n")
      math(EXPR pos "${pos} + 30000")
    endwhile()
    if(pieces STREQUAL "")
      set(pieces "\"\"")
    endif()
    string(APPEND body "        {\"${name}\", std::string_view(\n${pieces})},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  endforeach()
  string(APPEND body "    };\n    return files;\n}\n} // namespace ${namespace}\n")
  file(WRITE "${out_cpp}.tmp" "${body}")
  configure_file("${out_cpp}.tmp" "${out_cpp}" COPYONLY)
endfunction()

# `make sanitize`: every target, the tests included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own. Any report ends the program with an error.
option(ZENTRIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZENTRIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# `make fuzz`: the program's code built for libFuzzer (clang only); the targets are in tests/fuzz.
option(ZENTRIX_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(ZENTRIX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# Debian's hardening flags (stack protector, fortified functions, read-only relocations, immediate
# binding), as `dpkg-buildflags` gives them with every hardening feature on, for every build the
# package and the tests are made from. The optimisation and debug flags stay the build type's, and
# the path-rewriting flag is left out (it names the source folder, which would keep builds in
# different folders from sharing compiled objects). Not with the sanitizers or the fuzzers, whose
# run-time libraries replace the checked functions.
option(ZENTRIX_HARDENING "Build with Debian's hardening flags" ON)
if(ZENTRIX_HARDENING AND NOT ZENTRIX_SANITIZE AND NOT ZENTRIX_FUZZ)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    set(ZENTRIX_HARDENING_FLAGS "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-g$|^-O[0-9s]?$|^-ffile-prefix-map=|^-fdebug-prefix-map=")
      set(ZENTRIX_HARDENING_${kind} ${flags})
    endforeach()
  else()
    # The same flags where dpkg-buildflags is missing.
    set(ZENTRIX_HARDENING_CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
    set(ZENTRIX_HARDENING_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
    set(ZENTRIX_HARDENING_LDFLAGS -Wl,-z,relro -Wl,-z,now)
  endif()
  # Fortified functions need the optimiser; a Debug build leaves _FORTIFY_SOURCE out.
  add_compile_options(${ZENTRIX_HARDENING_CXXFLAGS}
    "$<$<NOT:$<CONFIG:Debug>>:${ZENTRIX_HARDENING_CPPFLAGS}>")
  add_link_options(${ZENTRIX_HARDENING_LDFLAGS})
  message(STATUS "Hardening: ${ZENTRIX_HARDENING_CPPFLAGS} ${ZENTRIX_HARDENING_CXXFLAGS} ${ZENTRIX_HARDENING_LDFLAGS}")
endif()
