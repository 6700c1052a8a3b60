/*
 * Plays the module's part in order: it waits for ESC ?, answers with an identification built from
 * the row's entry in the full module table, then waits for the plan's request bytes.
 */
#include "hc_module.h"

#include "eventually.h"
#include "hc_replies.h"
#include "seriallink/module_table.h"

bool hc_module_take_request(ModuleSide& s, int row, const HcPlan& plan)
{
    const int answer_ms = int(EVENTUALLY_DEADLINE.count());
    if (!s.expect({0x1B, '?'}, answer_ms))
        return false;
    s.write(hc_test_identification(module_table_full()[size_t(row)], row));
    return s.expect(plan.request, answer_ms);
}
