// The expression dialects of the Zolt and LOM series' compilers (frontend/expr_build.h).
#pragma once

#include "frontend/expr_build.h"

const ExprBuild& zolt_expr_dialect();     // Zolt compiler
const ExprBuild& zolt450_expr_dialect();  // Zolt450 compiler
const ExprBuild& lom_expr_dialect();      // LOM compiler (with its built-in font names)
const ExprBuild& lom450_expr_dialect();   // LOM450 compiler
