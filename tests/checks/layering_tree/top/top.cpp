#include "top.h"

#include "absent/not_here.h"

#include <vector>
