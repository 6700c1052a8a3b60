# Writes one compile unit of a library from several of its sources (run by the build with
# cmake -P whenever one of them changes; see dms_source_units in DmSuite.cmake).
#
#   cmake -DOUT=<unit.cpp> -DSOURCES=<a.cpp|b.cpp|...> -P DmsSourceBatch.cmake
#
# The sources follow one another as they are; the macros a source defines are undefined after
# it, so that none reaches the next. Paths are written relative to the unit, so the unit reads
# the same in every checkout.
string(REPLACE "|" ";" sources "${SOURCES}")
get_filename_component(outdir "${OUT}" DIRECTORY)
set(text "// Generated from the sources it includes; do not edit.\n")
foreach(src IN LISTS sources)
  file(RELATIVE_PATH rel "${outdir}" "${src}")
  string(APPEND text "#include \"${rel}\"\n")
  file(STRINGS "${src}" defines REGEX "^[ \t]*#[ \t]*define[ \t]+[A-Za-z_]")
  foreach(line IN LISTS defines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*).*" "\\1" macro "${line}")
    string(APPEND text "#undef ${macro}\n")
  endforeach()
endforeach()
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
