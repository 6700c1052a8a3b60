# Writes the bytes of a file as a C++ array: cmake -DIN=<file> -DOUT=<header> -P embed_font.cmake
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from the terminal font; do not edit.\n#pragma once\n"
     "static const unsigned char QV_FONT_DATA[] = {\n${bytes}\n};\n"
     "static const int QV_FONT_SIZE = ${size};\n")
