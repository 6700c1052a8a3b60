// A fresh evaluator state of a dialect for one test, with its error messages collected.
#pragma once

#include <string>
#include <vector>

#include "frontend/expr_eval.h"
#include "frontend/expr_lines.h"

struct ExprHarness {
    ExprState state;
    std::vector<std::string> messages;
    std::string line;  // owns the text the cursor points into

    explicit ExprHarness(const ExprBuild& build)
    {
        expr_state_init(state, build);
        random_seed_value(state.random, 12345);
        state.report = [this](const std::string& m) { messages.push_back(m); };
    }

    void set_line(std::string text)
    {
        line = std::move(text);
        expr_set_line(state, line);
    }

    // evaluate_parameter over a whole line.
    int32_t eval(const std::string& text)
    {
        set_line(text);
        return evaluate_parameter(state);
    }

    ExprLineResult constant_line(const std::string& text)
    {
        set_line(text);
        return expr_constant_line(state);
    }

    // The value of a constant, or an odd sentinel when it is not defined.
    int32_t value(const std::string& name) const
    {
        const ConstantEntry* e = expr_find_constant(state.constants, name);
        return e ? e->value : INT32_MIN + 12345;
    }
    bool defined(const std::string& name) const
    {
        return expr_find_constant(state.constants, name) != nullptr;
    }
};
