#include "top.h"

#include "absent/not_here.h"

#include <low/low.h>
#include <vector>
