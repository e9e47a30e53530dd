struct Light { float4 color; float3 dir; };
Light Lamps[2];
static const float3x3 R = {1, 0, 0, 0, 0, 1, 0, -1, 0};
float4 main(float4 p : POSITION, out float2 t : TEXCOORD0) : POSITION
{
    float s, c;
    sincos(p.x, s, c);
    t = float2(atan2(s, c), determinant(float2x2(p.xy, p.zw)));
    int idx[4] = (int[4])p;
    return float4(mul(p.xyz, R), 1) + Lamps[idx[0] % 2].color * Lamps[1].dir.y;
}
