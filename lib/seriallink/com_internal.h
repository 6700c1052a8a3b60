// Pieces shared by the files of the link layer; not for callers.
#pragma once

#include "seriallink/com_config.h"

// Closes the programmer without draining and opens it again at the rate of the last open.
void com_reopen_programmer(PortConfig& pc);
