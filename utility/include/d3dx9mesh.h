// Meshes: ID3DXMesh, .x file loading, clones and optimisation.
#pragma once

#include "d3dx9core.h"
