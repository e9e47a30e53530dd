#define SCALE(x) ((x) * 2)
float4x4 M : WORLDVIEWPROJECTION;
float4 L = {1, 2, 3, 1};
struct VOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
float4 Shade(float3 n, float3 l) { return lit(dot(n, l), 0.5, 8); }
VOut VS(float4 p : POSITION, float3 n : NORMAL, float2 t : TEXCOORD0)
{
    VOut o;
    o.pos = mul(p, M);
    float3 d = normalize(L.xyz - p.xyz);
    if (dot(n, d) > 0) o.col = Shade(n, d); else o.col = float4(0, 0, 0, 1);
    for (int i = 0; i < 3; i++) o.pos.xy += SCALE(t) * i;
    o.uv = frac(t) + sin(t.x) * cos(t.y) + pow(abs(t), 2) + clamp(t, 0, 1);
    o.col.a = p.x < 0 ? saturate(p.y) : step(0.5, p.z);
    return o;
}
technique T { pass P0 { VertexShader = compile vs_2_0 VS(); ZEnable = TRUE; CullMode = CCW; } }
