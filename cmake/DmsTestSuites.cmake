# Run by CTest when it starts (a TEST_INCLUDE_FILES script of each test program): lists the
# program's test cases and adds one CTest test per suite, which runs the suite's cases in one
# process, or, for a suite named in SPLIT (a long one), one per case, so that its cases run side
# by side. The listing is the program's own JSON one, kept in a file and made anew only when the
# program is newer. Names are read from it one at a time and never gathered into a CMake list,
# which a '[' or ';' in a name would cut short without a word. A program that cannot be listed,
# or whose listing cannot be read, gets a test that fails and says why.
#
# SKIP_EXIT is the code the program exits with when it skipped a case and failed none: its test
# shows as skipped.
#
# dms_add_test_suites(PROGRAM name CMAKE cmake EXE path WORKDIR dir LIST file TIMEOUT s
#                     [SKIP_EXIT code] [RUN_SERIAL] [COST s] [SPLIT suite ...] [ENV var=value ...])
function(dms_add_test_suites)
  cmake_parse_arguments(A "RUN_SERIAL" "PROGRAM;CMAKE;EXE;WORKDIR;LIST;TIMEOUT;COST;SKIP_EXIT"
                        "ENV;SPLIT" ${ARGN})
  if(NOT EXISTS "${A_EXE}")
    add_test("${A_PROGRAM}_NOT_BUILT" "${A_EXE}")
    return()
  endif()

  set(listing_file "${A_LIST}")
  if(NOT EXISTS "${A_LIST}" OR "${A_EXE}" IS_NEWER_THAN "${A_LIST}")
    # Written beside the kept listing, which it replaces once it is read in full.
    string(RANDOM LENGTH 8 tag)
    set(listing_file "${A_LIST}.${tag}.new")
    # Listing never starts a case; a loaded machine may still take a while to load the program.
    execute_process(COMMAND "${A_CMAKE}" -E env ${A_ENV} "${A_EXE}" --gtest_list_tests
                            "--gtest_output=json:${listing_file}"
                    WORKING_DIRECTORY "${A_WORKDIR}"
                    TIMEOUT 120
                    RESULT_VARIABLE result
                    OUTPUT_QUIET
                    ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT EXISTS "${listing_file}")
      file(REMOVE "${listing_file}")
      dms_test_suites_failed("${A_PROGRAM}" "${A_CMAKE}"
                             "${A_EXE} did not list its tests (${result}):\n${errors}")
      return()
    endif()
  endif()

  # The listing: {"testsuites": [{"name": suite, "testsuite": [{"name": case, ...}, ...]}, ...]}.
  # Disabled cases and suites are left out; a suite none of whose cases is left adds no test.
  file(READ "${listing_file}" listing)
  string(JSON suites ERROR_VARIABLE error LENGTH "${listing}" testsuites)
  set(s 0)
  while(NOT error AND s LESS suites)
    # One suite's own text, so that its cases are not looked up in the whole listing.
    string(JSON suite_listing ERROR_VARIABLE error GET "${listing}" testsuites ${s})
    if(NOT error)
      string(JSON suite ERROR_VARIABLE error GET "${suite_listing}" name)
    endif()
    if(NOT error)
      string(JSON cases ERROR_VARIABLE error LENGTH "${suite_listing}" testsuite)
    endif()
    list(FIND A_SPLIT "${suite}" split)
    set(added FALSE)
    set(c 0)
    while(NOT error AND c LESS cases)
      string(JSON case ERROR_VARIABLE error GET "${suite_listing}" testsuite ${c} name)
      if(NOT error AND NOT case MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
        # A suite in SPLIT runs each case alone ("Suite.Case"), any other all its cases at once
        # ("Suite" runs "Suite.*").
        if(split GREATER -1)
          dms_test_suites_add("${suite}.${case}" "${suite}.${case}" "${suite}")
        elseif(NOT added)
          dms_test_suites_add("${suite}" "${suite}.*" "${suite}")
          set(added TRUE)
        endif()
      endif()
      math(EXPR c "${c} + 1")
    endwhile()
    math(EXPR s "${s} + 1")
  endwhile()

  if(error)
    # The next start lists the program anew.
    file(REMOVE "${listing_file}")
    dms_test_suites_failed("${A_PROGRAM}" "${A_CMAKE}"
                           "the listing of ${A_EXE} could not be read: ${error}")
  elseif(NOT listing_file STREQUAL A_LIST)
    file(RENAME "${listing_file}" "${A_LIST}")
  endif()
endfunction()

# Adds the test "<program>/<entry>", which runs the cases the gtest filter picks, with the
# properties the arguments of dms_add_test_suites (the caller's A_...) give it.
function(dms_test_suites_add entry filter suite)
  set(test "${A_PROGRAM}/${entry}")
  add_test("${test}" "${A_EXE}" "--gtest_filter=${filter}")
  set_tests_properties("${test}" PROPERTIES WORKING_DIRECTORY "${A_WORKDIR}"
                       ENVIRONMENT "${A_ENV}" TIMEOUT ${A_TIMEOUT})
  if(NOT A_SKIP_EXIT STREQUAL "")
    set_tests_properties("${test}" PROPERTIES SKIP_RETURN_CODE ${A_SKIP_EXIT})
  endif()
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
endfunction()

# Warns now and adds the test "<program>_NOT_LISTED", which fails with the reason: the cases the
# program holds are not run, and the run must not pass as if they were.
function(dms_test_suites_failed program cmake why)
  string(REPLACE "\n" "\n    " warning "${why}")
  message(WARNING "${warning}")
  add_test("${program}_NOT_LISTED" "${cmake}" "-DWHY=${why}" -P
           "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/DmsTestNotListed.cmake")
endfunction()
