// Character-code definition lines: 'abc'=$41,'BC' gives the characters of the quoted text
// new bytes in the selected code table, through which quoted text is translated later.
#pragma once

#include "frontend/compile_context.h"

// The line at the cursor, which stands on its opening quote (single or double): the text runs
// to the next quote of the same kind; the values are a byte list behind the first '=' after
// that quote, read without translation; their count must equal the text's characters (an
// empty text with no values defines nothing). Otherwise the counted error "valid syntax to
// define new character codes write e.g. 'a'=65  or  'abc'=$41,'BC'" and no change.
void code_table_line(CompileContext& ctx);
