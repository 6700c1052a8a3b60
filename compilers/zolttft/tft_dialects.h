// The expression dialect of the ZoltTFT compiler (frontend/expr_build.h).
#pragma once

#include "frontend/expr_build.h"

const ExprBuild& zolttft_expr_dialect();  // ZoltTFT compiler
