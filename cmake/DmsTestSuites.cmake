# Run by CTest when it starts (a TEST_INCLUDE_FILES script of each test program): lists the
# program's test suites and adds one CTest test per suite, which runs the suite's cases in one
# process. The list is kept in a file and made anew only when the program is newer.
#
# dms_add_test_suites(PROGRAM name CMAKE cmake EXE path WORKDIR dir LIST file TIMEOUT s
#                     [RUN_SERIAL] [COST s] [ENV var=value ...])
function(dms_add_test_suites)
  cmake_parse_arguments(A "RUN_SERIAL" "PROGRAM;CMAKE;EXE;WORKDIR;LIST;TIMEOUT;COST" "ENV" ${ARGN})
  if(NOT EXISTS "${A_EXE}")
    add_test("${A_PROGRAM}_NOT_BUILT" "${A_EXE}")
    return()
  endif()

  if(NOT EXISTS "${A_LIST}" OR "${A_EXE}" IS_NEWER_THAN "${A_LIST}")
    # Listing never starts a case; a loaded machine may still take a while to load the program.
    execute_process(COMMAND "${A_CMAKE}" -E env ${A_ENV} "${A_EXE}" --gtest_list_tests
                    WORKING_DIRECTORY "${A_WORKDIR}"
                    TIMEOUT 120
                    RESULT_VARIABLE result
                    OUTPUT_VARIABLE output
                    ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
      string(REPLACE "\n" "\n    " errors "${errors}")
      message(WARNING "${A_EXE} did not list its tests (${result}):\n    ${errors}")
      add_test("${A_PROGRAM}_NOT_LISTED" "${A_EXE}" --gtest_list_tests)
      return()
    endif()
    # Suite lines start in the first column ("Suite." maybe followed by "  # TypeParam = ..."),
    # case lines are indented. A suite whose cases are all disabled is left out.
    string(REPLACE ";" "\\;" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    set(suites "")
    set(suite "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
      elseif(suite AND line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        if(NOT suite MATCHES "(^|/)DISABLED_")
          list(APPEND suites "${suite}")
          set(suite "")
        endif()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    file(WRITE "${A_LIST}" "${suites}")
  endif()

  file(READ "${A_LIST}" suites)
  foreach(suite IN LISTS suites)
    set(test "${A_PROGRAM}/${suite}")
    add_test("${test}" "${A_EXE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${test}" PROPERTIES WORKING_DIRECTORY "${A_WORKDIR}"
                         ENVIRONMENT "${A_ENV}" TIMEOUT ${A_TIMEOUT})
    # A suite whose name ends in "Serial" (many processes, a property under load) runs alone.
    if(A_RUN_SERIAL OR suite MATCHES "Serial$")
      set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
    # Without timings of its own CTest starts the costly tests first.
    if(A_COST)
      set_tests_properties("${test}" PROPERTIES COST ${A_COST})
    endif()
  endforeach()
endfunction()
