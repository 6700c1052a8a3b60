// The module table of the Wexo compiler.
#pragma once

#include "frontend/module_rows.h"
#include "seriallink/module_table.h"

// The Wexo compiler's table: rows 0..20, up to the Wexo series.
constexpr ModuleTableShape WEXO_TABLE{.first_rows = MODULE_WEXO418_C + 1};
