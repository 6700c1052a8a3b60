# Build helpers shared by every folder of the suite.
include_guard(GLOBAL)

set(DMS_WARNINGS -Wall -Wextra -Wno-unused-parameter -Werror)
set(DMS_GCC12_QUIRKS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  # GCC 12 reports bogus bounds, overlap and uninitialised-use warnings inside libstdc++'s
  # inlined string and vector code (std::string operator+, vector::insert). Optimised builds
  # inline deeply enough to meet them all over the tree, so they are off there; the test
  # build (-O1) keeps them on except in the files named with dms_gcc12_quirks.
  set(DMS_GCC12_QUIRKS -Wno-array-bounds -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread
      -Wno-maybe-uninitialized)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    list(APPEND DMS_WARNINGS ${DMS_GCC12_QUIRKS})
  endif()
endif()

# dms_gcc12_quirks(file ...): files of the current folder in which GCC 12 reports those
# false warnings in the test build too; only they are compiled without them there.
function(dms_gcc12_quirks)
  if(DMS_GCC12_QUIRKS)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES COMPILE_OPTIONS "${DMS_GCC12_QUIRKS}")
  endif()
endfunction()

if(DMS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(DMS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "DMS_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The fuzz preset builds this target: every fuzz target and what it links, nothing else.
  add_custom_target(fuzzers)
endif()

if(DMS_TESTS AND NOT DMS_FUZZ)
  find_package(GTest REQUIRED)
  enable_testing()
endif()
if(DMS_BENCHMARKS)
  find_package(benchmark REQUIRED)
  add_custom_target(benchmarks)
endif()
if(DMS_QT)
  find_package(Qt6 COMPONENTS Core Gui Widgets Test QUIET)
  if(NOT Qt6_FOUND)
    message(STATUS "Qt 6 not found: windowed programs are left out")
  elseif(TARGET Qt6::Test)
    # Qt's test library defines the absolute source and build folders of every target that
    # links it (for QFINDTESTDATA, which the tests do not use); such a path would make each
    # checkout compile those units anew instead of taking them from the compiler cache.
    get_target_property(qt_test_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER qt_test_defs EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_defs}")
  endif()
endif()

# Environment every test runs with: its own link directory and settings home.
set(DMS_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp"
    "QT_QPA_PLATFORM=offscreen"
    "DMS_BIN_DIR=${CMAKE_BINARY_DIR}/bin")

# dms_warnings(target): the suite's warning set.
function(dms_warnings target)
  target_compile_options(${target} PRIVATE ${DMS_WARNINGS})
endfunction()

# dms_public_headers(target prefix): users of a library include its headers with their folder
# ("imaging/dib.h"). Only public headers are exported: the folder's *.h files except
# *_internal.h, which its own sources include by their bare name.
function(dms_public_headers target prefix scope)
  set(dir ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/${prefix})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(h IN LISTS headers)
    get_filename_component(hname ${h} NAME)
    if(NOT hname MATCHES "_internal\\.h$")
      file(CREATE_LINK ${h} ${dir}/${prefix}/${hname} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${dir})
endfunction()

# dms_batch_units(out name script size source ...): the sources in compile units of `size`
# sources each, which `script` writes (cmake -P, -DOUT=<unit> -DSOURCES=<a|b|...>) whenever one
# of their sources changes. The sources stay in the target, for editors and for the build to
# know them, compiled only through their unit.
function(dms_batch_units out name script size)
  set(units "")
  set(batch "")
  list(APPEND ARGN "")  # flushes the last batch
  foreach(src IN LISTS ARGN)
    if(src)
      list(APPEND batch ${src})
    endif()
    list(LENGTH batch n)
    if(n EQUAL size OR (NOT src AND n GREATER 0))
      list(LENGTH units k)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${name}_units/unit_${k}.cpp)
      string(REPLACE ";" "|" joined "${batch}")
      add_custom_command(OUTPUT ${unit}
          COMMAND ${CMAKE_COMMAND} -DOUT=${unit} -DSOURCES=${joined} -P ${script}
          DEPENDS ${batch} ${script}
          COMMENT "Batching sources into ${name}_units/unit_${k}.cpp" VERBATIM)
      # The sources are included files there: GCC's warning about classes of a header that
      # derive from a type of an anonymous namespace does not concern them.
      set_source_files_properties(${unit} PROPERTIES
          COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
      list(APPEND units ${unit})
      set(batch "")
    endif()
  endforeach()
  list(REMOVE_ITEM ARGN "")
  set_source_files_properties(${ARGN} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out} ${units} ${ARGN} PARENT_SCOPE)
endfunction()

# dms_library(name SOURCES ... [LIBS ...] [PREFIX folder]): a static library whose public
# headers are included as "<PREFIX>/<header>" (PREFIX defaults to the folder's name). Each of
# its sources is a compile unit of its own: its file-local names stay its own, and
# compile_commands.json holds the command that compiles it.
function(dms_library name)
  cmake_parse_arguments(A "" "PREFIX" "SOURCES;LIBS" ${ARGN})
  if(NOT A_PREFIX)
    get_filename_component(A_PREFIX ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  dms_public_headers(${name} ${A_PREFIX} PUBLIC)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  dms_warnings(${name})
endfunction()

# dms_program(name SOURCES ... [LIBS ...]): a deliverable in build/bin under its exact name.
function(dms_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name})
  dms_warnings(${name})
endfunction()

# dms_test_paths(target [PCH]): DMS_TEST_DATA_DIR (the current folder of the source tree) and
# DMS_BIN_DIR (the built programs) for a target's test code. Both are looked up at run time from
# one small generated file per build, so the target's objects hold no absolute path and the
# compiler cache serves every checkout alike. PCH: the target's precompiled header brings the
# declarations; otherwise each source includes them first.
function(dms_test_paths target)
  cmake_parse_arguments(A "PCH" "" "" ${ARGN})
  if(NOT TARGET dms_test_paths)
    set(gen ${CMAKE_BINARY_DIR}/generated/dms_test_paths_gen.cpp)
    file(CONFIGURE OUTPUT ${gen} CONTENT
        "extern const char* const DMS_SOURCE_ROOT = \"@PROJECT_SOURCE_DIR@\";\n\
extern const char* const DMS_BUILD_BIN_DIR = \"@CMAKE_BINARY_DIR@/bin\";\n" @ONLY)
    add_library(dms_test_paths STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_paths.cpp ${gen})
    dms_warnings(dms_test_paths)
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE dms_test_paths)
  target_compile_definitions(${target} PRIVATE
      "DMS_TEST_DATA_DIR=dms_test_source_path(\"${rel}\")" "DMS_BIN_DIR=dms_test_bin_dir()")
  if(NOT A_PCH)
    target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/test_paths.h)
  endif()
endfunction()

# Test code is compiled without optimisation (the sanitizers stay on): it is most of what the
# test build compiles and gains nothing from -O1, while the code under test keeps the preset's
# level. The test programs share one precompiled header of GoogleTest and the standard library.
set(DMS_TEST_PCH ${PROJECT_SOURCE_DIR}/tests/support/test_paths.h <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic> <chrono> <cstdint> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <sstream> <string> <thread> <vector>)
function(dms_test_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
endfunction()

# Test sources compile in batches: the files of one test program share most of what they
# instantiate (GoogleTest, the standard library, the folder's headers), which the compiler
# would otherwise build again for each file. cmake/DmsTestBatch.cmake writes each batch; a
# source's own code keeps a namespace of its own there. 1 compiles every file alone.
set(DMS_TEST_BATCH 8 CACHE STRING "Test sources compiled together in one unit")

# dms_test_units(out name source ...): the compile units of test program `name`.
function(dms_test_units out name)
  list(LENGTH ARGN count)
  if(DMS_TEST_BATCH LESS_EQUAL 1 OR count LESS_EQUAL 1)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(alone "")
  set(batched "")
  foreach(src IN LISTS ARGN)
    # A source that replaces the global allocation functions cannot sit in a namespace.
    file(STRINGS ${src} replaces REGEX "^[A-Za-z].*[ *]operator (new|delete)")
    if(replaces)
      list(APPEND alone ${src})
    else()
      list(APPEND batched ${src})
    endif()
  endforeach()
  dms_batch_units(units ${name} ${PROJECT_SOURCE_DIR}/cmake/DmsTestBatch.cmake ${DMS_TEST_BATCH}
      ${batched})
  set(${out} ${units} ${alone} PARENT_SCOPE)
endfunction()

# What a test program exits with when it skipped a case and failed none
# (tests/support/test_main.cpp): CTest shows its test as skipped, not passed.
set(DMS_TEST_SKIPPED_EXIT 77)

# dms_test(name SOURCES ... [LIBS ...] [ENV ...] [RUN_SERIAL] [TIMEOUT s] [COST s]
#          [SPLIT suite ...]): a GoogleTest program; each test suite becomes one CTest test,
# whose cases run in one process, and each case of a suite named in SPLIT one of its own (a
# long suite: its cases run side by side). TIMEOUT is the deadline of one case
# (tests/support/test_main.cpp). COST, the seconds a suite of the program takes, makes CTest
# start its suites before the short ones when it has no timings of its own yet (a fresh build),
# so that they do not run on alone at the end; the cases of a split suite count as long.
function(dms_test name)
  if(NOT DMS_TESTS OR DMS_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "RUN_SERIAL" "TIMEOUT;COST" "SOURCES;LIBS;ENV;SPLIT" ${ARGN})
  # The deadline only bounds a hang: the heaviest cases take many times their usual time on a
  # machine loaded far beyond its cores.
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(NOT TARGET dms_test_main)
    add_library(dms_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp
                ${PROJECT_SOURCE_DIR}/tests/support/fresh_process.cpp)
    target_link_libraries(dms_test_main PUBLIC GTest::gtest)
    target_compile_definitions(dms_test_main PRIVATE
        DMS_TEST_SKIPPED_EXIT=${DMS_TEST_SKIPPED_EXIT})
    dms_warnings(dms_test_main)
  endif()
  dms_test_units(units ${name} ${A_SOURCES})
  add_executable(${name} ${units})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock dms_test_main)
  # Suite-wide test helpers (header-only) in tests/support.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  dms_test_paths(${name} PCH)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  dms_warnings(${name})
  dms_test_compile_options(${name})
  # One precompiled header serves every test program. The windowed programs need
  # position-independent code (Qt's rule) and a header must be compiled as its users are, so
  # all test code is.
  if(NOT TARGET dms_test_pch)
    add_library(dms_test_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/test_pch.cpp)
    target_link_libraries(dms_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(dms_test_pch PRIVATE -fPIC)
    dms_warnings(dms_test_pch)
    dms_test_compile_options(dms_test_pch)
    target_precompile_headers(dms_test_pch PRIVATE ${DMS_TEST_PCH})
  endif()
  target_compile_options(${name} PRIVATE -fPIC)
  target_precompile_headers(${name} REUSE_FROM dms_test_pch)

  # CTest lists the suites when it starts (cmake/DmsTestSuites.cmake). A suite's own deadline
  # only catches what the per-case deadline cannot (a hang between cases).
  set(args "")
  foreach(e IN LISTS DMS_TEST_ENV A_ENV ITEMS "DMS_TEST_CASE_TIMEOUT=${A_TIMEOUT}")
    string(APPEND args " [==[${e}]==]")
  endforeach()
  set(serial "")
  if(A_RUN_SERIAL)
    set(serial RUN_SERIAL)
  endif()
  set(cost "")
  if(A_COST)
    set(cost "COST ${A_COST}")
  endif()
  set(split "")
  if(A_SPLIT)
    list(JOIN A_SPLIT "]==] [==[" split)
    set(split "SPLIT [==[${split}]==]")
  endif()
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${include} CONTENT
      "include([==[${PROJECT_SOURCE_DIR}/cmake/DmsTestSuites.cmake]==])
dms_add_test_suites(PROGRAM ${name} CMAKE [==[${CMAKE_COMMAND}]==]
    EXE [==[$<TARGET_FILE:${name}>]==]
    WORKDIR [==[${CMAKE_CURRENT_SOURCE_DIR}]==]
    LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.json]==]
    TIMEOUT 1800 SKIP_EXIT ${DMS_TEST_SKIPPED_EXIT} ${serial} ${cost} ${split}
    ENV${args})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
  set_property(GLOBAL APPEND PROPERTY DMS_TEST_PROGRAMS ${name})
endfunction()

# The test frame's own scripts (the check that every case is run, and its tests) run under
# python3.
find_program(DMS_PYTHON3 python3)

# dms_every_case_test(): a test that every case each test program lists (disabled ones aside) is
# run by some CTest test (tests/support/every_case_run.py), so that a case left out fails the
# run. Called once every test program is defined.
function(dms_every_case_test)
  get_property(programs GLOBAL PROPERTY DMS_TEST_PROGRAMS)
  if(NOT programs)
    return()
  endif()
  if(NOT DMS_PYTHON3)
    message(WARNING "python3 missing: no test checks that every test case is run")
    return()
  endif()
  set(files "")
  foreach(program IN LISTS programs)
    list(APPEND files "$<TARGET_FILE:${program}>")
  endforeach()
  add_test(NAME every_case_run
           COMMAND ${DMS_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/support/every_case_run.py
                   ${CMAKE_CTEST_COMMAND} ${CMAKE_BINARY_DIR} ${files})
  set_tests_properties(every_case_run PROPERTIES TIMEOUT 600)
endfunction()

# dms_qt_test(name SOURCES ... [LIBS ...]): a GoogleTest program for windowed code, run on
# Qt's offscreen platform.
function(dms_qt_test name)
  if(NOT Qt6_FOUND)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  dms_test(${name} SOURCES ${A_SOURCES} LIBS ${A_LIBS} Qt6::Widgets Qt6::Test
      ENV "QT_QPA_PLATFORM=offscreen")
endfunction()

# dms_test_program(name SOURCES ... [LIBS ...]): a helper program that tests start; lands in
# build/tests beside the test programs.
function(dms_test_program name)
  if(NOT DMS_TESTS OR DMS_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  dms_warnings(${name})
endfunction()

# dms_fuzzer(name SOURCES ... [LIBS ...] CORPUS dir): a libFuzzer target. With DMS_FUZZ it
# builds build/fuzz/bin/fuzz_<name>; in every other build it builds a replay program and a
# test that feeds it every file of the corpus, so the corpus guards against regressions.
function(dms_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(DMS_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES})
    target_include_directories(fuzz_${name} PRIVATE ${A_INCLUDES} ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    dms_warnings(fuzz_${name})
    add_dependencies(fuzzers fuzz_${name})
    return()
  endif()
  if(NOT DMS_TESTS)
    return()
  endif()
  if(NOT TARGET dms_fuzz_replay_main)
    add_library(dms_fuzz_replay_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    dms_warnings(dms_fuzz_replay_main)
  endif()
  add_executable(replay_${name} ${A_SOURCES})
  target_include_directories(replay_${name} PRIVATE ${A_INCLUDES} ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(replay_${name} PRIVATE ${A_LIBS} dms_fuzz_replay_main)
  set_target_properties(replay_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  dms_warnings(replay_${name})
  add_test(NAME fuzz_corpus_${name} COMMAND replay_${name} ${A_CORPUS})
  set_tests_properties(fuzz_corpus_${name} PROPERTIES ENVIRONMENT "${DMS_TEST_ENV}" TIMEOUT 300)
endfunction()

# dms_benchmark(name SOURCES ... [LIBS ...]): a Google Benchmark program (release preset with
# DMS_BENCHMARKS=ON), never part of the test run nor of the default build: the target
# `benchmarks` builds them all.
function(dms_benchmark name)
  if(NOT DMS_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${A_INCLUDES})
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
      EXCLUDE_FROM_ALL TRUE)
  dms_warnings(bench_${name})
  add_dependencies(benchmarks bench_${name})
endfunction()

# dms_folder(name [LIBS ...] [TEST_LIBS ...] [EXCLUDE file ...] [SPLIT suite ...]
# [BENCH_SUPPORT]): the usual shape of a folder (SPLIT: as dms_test's). name is the folder's
# path below its group with '/' and '-' made '_'
# (editors/pixelforge/core: pixelforge_core), and others include its headers by that path
# ("pixelforge/core/bme_canvas.h"). BENCH_SUPPORT builds the test support for the benchmarks too.
#   *.cpp               -> static library dms_<name> (minus EXCLUDE, e.g. program mains)
#   tests/*_test.cpp    -> one GoogleTest program for the folder, <name>_tests
#   tests/helpers/*.cpp -> helper programs the tests start, named after the file
#   tests/fuzz/*.cpp    -> libFuzzer target <stem>, corpus tests/corpus/<stem>/
#   bench/*.cpp         -> benchmark bench_<stem>
# A file added to one of these places joins the build without touching this file.
function(dms_folder name)
  cmake_parse_arguments(A "BENCH_SUPPORT" "" "LIBS;TEST_LIBS;EXCLUDE;SPLIT" ${ARGN})
  # One name per place: headers are included by the folder's path below its group (lib,
  # compilers, editors, terminal, tools, simulators), and the target is that path's name.
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(FIND "${rel}" "/" slash)
  math(EXPR slash "${slash} + 1")
  string(SUBSTRING "${rel}" ${slash} -1 A_PREFIX)
  string(REGEX REPLACE "[/-]" "_" expected "${A_PREFIX}")
  if(NOT name STREQUAL expected)
    message(FATAL_ERROR "dms_folder(${name}) in ${rel}: the folder's target is named ${expected}")
  endif()
  file(GLOB lib_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM lib_sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(lib_sources)
    dms_library(dms_${name} SOURCES ${lib_sources} LIBS ${A_LIBS} PREFIX ${A_PREFIX})
  else()
    add_library(dms_${name} INTERFACE)
    dms_public_headers(dms_${name} ${A_PREFIX} INTERFACE)
    target_link_libraries(dms_${name} INTERFACE ${A_LIBS})
  endif()

  # Test support (tests/support/*.cpp) is compiled once into a library every test links.
  file(GLOB test_support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  set(support_lib "")
  if(test_support AND NOT DMS_FUZZ AND (DMS_TESTS OR (DMS_BENCHMARKS AND A_BENCH_SUPPORT)))
    set(support_lib dms_${name}_testsupport)
    add_library(${support_lib} STATIC ${test_support})
    target_include_directories(${support_lib} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR}
        ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(${support_lib} PUBLIC dms_${name} ${A_TEST_LIBS})
    # Support code checks with GoogleTest's assertions, also when only a benchmark uses it.
    if(NOT TARGET GTest::gtest)
      find_package(GTest QUIET)
    endif()
    if(TARGET GTest::gtest)
      target_link_libraries(${support_lib} PUBLIC GTest::gtest)
    endif()
    dms_warnings(${support_lib})
    dms_test_compile_options(${support_lib})
    if(NOT DMS_TESTS)
      set_target_properties(${support_lib} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
  endif()

  # The folder's own tests, helpers, fuzz targets and benchmarks also see its private headers.
  set(own_includes ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/*.cpp)
  foreach(src IN LISTS helpers)
    get_filename_component(stem ${src} NAME_WE)
    dms_test_program(${stem} SOURCES ${src} LIBS dms_${name} ${A_TEST_LIBS} INCLUDES ${own_includes})
  endforeach()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(tests)
    set(exe ${name}_tests)
    dms_test(${exe} SOURCES ${tests} LIBS ${support_lib} dms_${name} ${A_TEST_LIBS}
             SPLIT ${A_SPLIT})
    if(TARGET ${exe})
      target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
          ${CMAKE_CURRENT_SOURCE_DIR})
      foreach(h IN LISTS helpers)
        get_filename_component(hstem ${h} NAME_WE)
        add_dependencies(${exe} ${hstem})
      endforeach()
    endif()
  endif()

  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*.cpp)
  foreach(src IN LISTS fuzzers)
    get_filename_component(stem ${src} NAME_WE)
    dms_fuzzer(${stem} SOURCES ${src} LIBS dms_${name} INCLUDES ${own_includes}
        CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/corpus/${stem})
  endforeach()

  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(stem ${src} NAME_WE)
    dms_benchmark(${stem} SOURCES ${src} LIBS ${support_lib} dms_${name} ${A_TEST_LIBS}
        INCLUDES ${own_includes})
  endforeach()
endfunction()

# dms_xvfb_test(name program filter): runs the screenshot tests of a test program (the gtest
# filter) once more under a real X server of their own (scripts/xvfb-test.sh), where they
# compare with their goldens and keep the pictures as artefacts.
find_program(DMS_XVFB Xvfb)
function(dms_xvfb_test name program filter)
  if(NOT TARGET ${program} OR NOT DMS_XVFB)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-test.sh $<TARGET_FILE:${program}>
                   --gtest_filter=${filter}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${DMS_TEST_ENV};QT_QPA_PLATFORM=xcb"
                       TIMEOUT 300 SKIP_RETURN_CODE ${DMS_TEST_SKIPPED_EXIT})
endfunction()
