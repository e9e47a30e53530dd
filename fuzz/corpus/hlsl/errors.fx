#if defined(A) && B > 2
#error no
#elif 1
float4 VS(float4 p : POSITION) : POSITION { return p.xq; }
#endif
technique T { pass { VertexShader = compile vs_1_1 VS(); PixelShader = compile ps_2_0 VS(); } }
