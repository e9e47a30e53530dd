// The peer's Direct3D 9 frame on the reference device: the peer source compiled
// as it is, with the one device type it asks for turned into D3DDEVTYPE_REF, so
// that the single-threaded device is measured on exactly the same frame.
#include <windows.h>
#include <d3d9.h>

#define D3DDEVTYPE_HAL D3DDEVTYPE_REF
#include UMBRA_PEER_SOURCE
