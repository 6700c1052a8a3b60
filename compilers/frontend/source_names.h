// Reading names at the source cursor (words, names in angle brackets, texts in double
// quotes) and completing file names to full paths.
//
// Sources written on Windows name files with '\' and drive-less paths; a name is turned
// into a path of this system ('\' becomes '/') before it is completed.
#pragma once

#include <string>

#include "frontend/compile_context.h"

// Blanks of the macro language: space, tab, LF, VT, FF, CR.
bool source_is_blank(unsigned char c);
// Letters, digits and '_' (bytes above 127 are none of these).
bool source_is_name_char(unsigned char c);

// Moves the cursor past blanks.
void source_skip_blanks(CompileContext& ctx);

// Moves the cursor on until it stands on a blank, tab, ',', ';', ':', '<' or the end of the
// line (it does not move when it already stands on one).
void source_skip_word(CompileContext& ctx);

// Skips blanks, then reads letters, digits and '_' at the cursor; the cursor stays behind.
std::string source_read_word(CompileContext& ctx);

// The name in angle brackets from the first '<' at or behind the cursor up to '>' or the
// first byte below 0x20; the cursor is left on the byte that ended the name. False (and an
// empty name, the cursor unmoved) when there is no '<'. An empty name is accepted.
bool source_angle_name(CompileContext& ctx, std::string& name);

// The text between the first double quote at or behind the cursor and the next one; the
// cursor moves past the closing quote. False (empty text, cursor unmoved) without two quotes.
bool source_quoted_text(CompileContext& ctx, std::string& text);

// A file name in angle brackets, completed to a full path. Reports "Cannot found a Filename !"
// when there is no '<', a name with a drive letter (source_drive_refused) and a name longer
// than the build's path limit. False after an error.
// A name with '?' also fills ctx.files with the files it stands for (source_expand_pattern);
// otherwise ctx.files is emptied.
bool source_file_name(CompileContext& ctx, std::string& name);

// The files a completed name with '?' or '*' in its last part stands for: '?' is any one
// character, '*' any run, case ignored. Names are sorted (case ignored) since the order of a
// directory is arbitrary; first_number is the decimal number in the first name where the
// pattern's first '?' stands (-1 when no digit stands there). At most FILE_LIST_LIMIT names:
// more report "Too many files for <%s> (at most 256) !" and keep the first ones.
constexpr size_t FILE_LIST_LIMIT = 256;
void source_expand_pattern(CompileContext& ctx, const std::string& pattern, FileList& list);

// Completes a name: a name with no ':' that starts neither with '.' nor with a separator gets
// the current file's PATH in front; then a name starting with '.' is taken relative to the
// current source file's directory, any other relative name relative to the work directory.
// "." and ".." steps are resolved. False (name unchanged) when the result is longer than the
// build's path limit.
bool source_full_path(CompileContext& ctx, std::string& name);

// '\' turned into '/'.
std::string source_name_to_path(std::string name);

// A name written with a drive letter ("C:\pics\a.bmp") cannot be found on Linux: true after
// reporting so (a counted error that names it as written), false for any other name.
bool source_drive_refused(CompileContext& ctx, const std::string& name);

// The directory part of a path, up to and including its last '/'; empty when it has none.
std::string source_directory_of(const std::string& path);
