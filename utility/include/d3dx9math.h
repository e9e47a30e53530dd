// Vectors and matrices: row vectors, left-handed, depth 0 to 1.
#pragma once

#include "d3dx9core.h"
