#include "port_win.h"

#include "high/high.h"
