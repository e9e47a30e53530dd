vs_2_0
defi i0, 3, 0, 1, 0
defb b0, true
def c0, 0, 1, 0, 0
mov r0, c0.x
rep i0
  add r0, r0, c0.y
endrep
loop aL, i0
  add r0, r0, c[aL + 1]
endloop
if b0
  mova a0.x, r0.x
  mov r1, c[a0.x + 4]
else
  mov_sat r1, -r0_abs
endif
call l0
mov oPos, r0
ret
label l0
mov oT0, r1
ret
