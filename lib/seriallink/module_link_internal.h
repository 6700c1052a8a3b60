// Pieces the module link's files share; not for callers.
#pragma once

#include "seriallink/module_link.h"

// Records a failure in ml.last; the result of a call that gives a count.
int module_link_fail(ModuleLink& ml, LinkError e);

// Why a port call failed (its record says; a call that came short without a word is held).
LinkError module_link_port_error(const PortConfig& pc);
