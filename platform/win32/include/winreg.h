// The read-only registry store.
#pragma once

#include "windef.h"
#include "winerror.h"
