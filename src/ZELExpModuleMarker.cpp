// The module marker: callers probe for it to know the module is loaded.

#include "ZELExpPredicates.h"

extern "C" int VORTANE_PLIM2_INTERNAL_ZELExpQuadraticNumber() { return 1; }
