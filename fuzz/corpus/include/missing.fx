#include "nothing.fxh"
#include <9.fxh>
float4 c;
