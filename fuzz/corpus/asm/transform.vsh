vs_1_1
dcl_position v0
def c4, 2, 0.5, 0, 1 ; scale
m4x4 oPos, v0, c0
mul oT0, v0, c4.y
rcp r0.x, v0.w
mov oD0, r0.x
