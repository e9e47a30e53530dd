#define SCALE c4.x
vs.1.1
dcl_normal v1
/* block ; comment */ mul oPos, v1, SCALE
