float4 Colors[4];
float4 VS(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION { return Colors[i.x] * p; }
technique T { pass P { VertexShader = compile vs_1_1 VS(); } pass Q { VertexShader = compile vs_2_0 VS(); } }
