// The expression dialects of the ZoltTFT and Wexo series' compilers (frontend/expr_build.h).
#pragma once

#include "frontend/expr_build.h"

const ExprBuild& zolttft_expr_dialect();  // ZoltTFT compiler
const ExprBuild& wexo_expr_dialect();     // Wexo compiler
