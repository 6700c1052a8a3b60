// The module's side of the start of a read-out in the viewer's tests: the host asks which
// module is there (ESC ?), the module names its row, the host sends the row's request.
#pragma once

#include "seriallink/hc_plan.h"
#include "support/pty_module.h"

// Plays the module of `row` up to its request, waiting for the host with the tests' deadline
// (it bounds a hang, the host may be slow to ask). False, with the failure noted on s, when
// the host did not ask: the module then sends nothing it was not asked for.
bool hc_module_take_request(ModuleSide& s, int row, const HcPlan& plan);
