# Writes one compile unit of a test program from several test sources (run by the build with
# cmake -P whenever one of them changes; see dms_test in DmSuite.cmake).
#
#   cmake -DOUT=<unit.cpp> -DSOURCES=<a.cpp|b.cpp|...> -P DmsTestBatch.cmake
#
# The headers of every source come first, at file scope; then each source follows inside a
# namespace named after it. By then every header it includes has been read (and is guarded),
# so only its own code lands in the namespace: names two sources both define, in their
# anonymous namespaces or at file scope, stay apart as if each were compiled alone.
# Paths are written relative to the unit, so the unit reads the same in every checkout.
string(REPLACE "|" ";" sources "${SOURCES}")
get_filename_component(outdir "${OUT}" DIRECTORY)
set(head "")
set(body "")
foreach(src IN LISTS sources)
  get_filename_component(srcdir "${src}" DIRECTORY)
  get_filename_component(stem "${src}" NAME_WE)
  file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    # A quoted name is looked for beside the source first, as the compiler does.
    set(local "")
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(local "${srcdir}/${CMAKE_MATCH_1}")
    endif()
    if(local AND EXISTS "${local}")
      file(RELATIVE_PATH rel "${outdir}" "${local}")
      string(APPEND head "#include \"${rel}\"\n")
    else()
      string(STRIP "${line}" line)
      string(APPEND head "${line}\n")
    endif()
  endforeach()
  file(RELATIVE_PATH rel "${outdir}" "${src}")
  string(APPEND body "namespace ${stem} {\n#include \"${rel}\"\n}  // namespace ${stem}\n")
endforeach()
file(WRITE "${OUT}.new" "// Generated from the test sources it includes; do not edit.\n${head}\n${body}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
