float4x4 mWVP;
float4 f(float4 p : POSITION) : POSITION { return mul(p, !mWVP); }
technique T { pass P { VertexShader = compile vs_1_1 f(); } }
