// Effects: ID3DXEffect, compiled from effect source by our HLSL compiler.
#pragma once

#include "d3dx9core.h"
