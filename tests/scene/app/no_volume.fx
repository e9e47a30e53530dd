// A stand-in for the scene's effect that keeps every volume vertex behind the
// near plane, so that nothing reaches the stencil buffer: the scene as it looks
// with no shadows, for comparing shadowed pixels with their lit colour. It
// declares neither "mWVP" nor "vLightPos", so those runs also show that frames
// go on when the effect lacks the parameters.
float4 NoVolumeVS(float4 Pos : POSITION, float3 Normal : NORMAL) : POSITION
{
    return float4(0.0, 0.0, -1.0, 1.0);
}

technique TShader
{
    pass P0
    {
        VertexShader = compile vs_1_1 NoVolumeVS();
        PixelShader = NULL;
    }
}
