// The expression dialect of the Wexo compiler (frontend/expr_build.h).
#pragma once

#include "frontend/expr_build.h"

const ExprBuild& wexo_expr_dialect();
