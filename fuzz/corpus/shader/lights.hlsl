float4x4 WorldViewProj;
int Count = 2;
float4 Colors[4];
struct Out { float4 pos : POSITION; float4 color : COLOR0; };
Out main(float4 p : POSITION, float3 n : NORMAL, uniform float scale)
{
    Out o;
    o.pos = mul(p, WorldViewProj) * scale;
    o.color = 0;
    for (int i = 0; i < Count; i++) o.color += Colors[i] * saturate(dot(n, Colors[i].xyz));
    return o;
}
