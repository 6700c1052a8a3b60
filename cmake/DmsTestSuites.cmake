# Run by CTest when it starts (a TEST_INCLUDE_FILES script of each test program): lists the
# program's test cases and adds one CTest test per suite, which runs the suite's cases in one
# process, or, for a suite named in SPLIT (a long one), one per case, so that its cases run side
# by side. The list is kept in a file and made anew only when the program is newer.
#
# dms_add_test_suites(PROGRAM name CMAKE cmake EXE path WORKDIR dir LIST file TIMEOUT s
#                     [RUN_SERIAL] [COST s] [SPLIT suite ...] [ENV var=value ...])
function(dms_add_test_suites)
  cmake_parse_arguments(A "RUN_SERIAL" "PROGRAM;CMAKE;EXE;WORKDIR;LIST;TIMEOUT;COST" "ENV;SPLIT"
                        ${ARGN})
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
    # case lines are indented ("Case" maybe followed by "  # GetParam() = ..."). Disabled cases
    # and suites are left out. The list holds "Suite.Case" for every case.
    string(REPLACE ";" "\\;" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    set(cases "")
    set(suite "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
      elseif(suite AND line MATCHES "^  ([^ ]+)")
        set(case "${CMAKE_MATCH_1}")
        if(NOT case MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
          list(APPEND cases "${suite}.${case}")
        endif()
      endif()
    endforeach()
    file(WRITE "${A_LIST}" "${cases}")
  endif()

  # One test per suite, or per case of a suite in SPLIT: "Suite" runs "Suite.*", "Suite.Case"
  # that case alone.
  file(READ "${A_LIST}" cases)
  set(tests "")
  foreach(case IN LISTS cases)
    # Neither a suite's name nor a case's holds a '.' (a parameterised case "Case/0" keeps its
    # parameter's name).
    string(FIND "${case}" "." dot)
    string(SUBSTRING "${case}" 0 ${dot} suite)
    list(FIND A_SPLIT "${suite}" split)
    if(split GREATER -1)
      list(APPEND tests "${case}")
    else()
      list(APPEND tests "${suite}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES tests)

  foreach(entry IN LISTS tests)
    set(test "${A_PROGRAM}/${entry}")
    if(entry MATCHES "\\.")
      set(filter "${entry}")
      string(REGEX REPLACE "\\..*" "" suite "${entry}")
    else()
      set(filter "${entry}.*")
      set(suite "${entry}")
    endif()
    add_test("${test}" "${A_EXE}" "--gtest_filter=${filter}")
    set_tests_properties("${test}" PROPERTIES WORKING_DIRECTORY "${A_WORKDIR}"
                         ENVIRONMENT "${A_ENV}" TIMEOUT ${A_TIMEOUT})
    # A suite whose name ends in "Serial" (many processes whose timing is the property under
    # test) runs alone.
    if(A_RUN_SERIAL OR suite MATCHES "Serial$")
      set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
    # Without timings of its own CTest starts the costly tests first: the program's, and the
    # cases of a long suite (split because it is long) before the rest.
    if(A_COST)
      set_tests_properties("${test}" PROPERTIES COST ${A_COST})
    elseif(NOT entry STREQUAL suite)
      set_tests_properties("${test}" PROPERTIES COST 60)
    endif()
  endforeach()
endfunction()
