// Shadow volume extrusion for the stencil pass.
//
// The volume mesh carries, on every vertex, the normal of the occluder face it
// belongs to. Vertices of faces turned away from the light are pushed along the
// ray from the light, which opens the zero-area edge quads into the volume's side
// walls and carries the dark-side faces off as the far cap. The light-facing faces
// stay where they are, as the near cap.

float4x4 mWVP;       // world x view x projection of the occluder instance
float4 vLightPos;    // the shadow-casting light in the instance's object space, w = 1

// How far the dark side is carried, as a multiple of the light-to-vertex distance
// beyond the vertex. The occluders stand at most 3.3 high under a light at 5.49,
// so every ray through them meets the floor within 2.5 times that distance: 3 more
// reaches past every receiver without sending the far cap out of the view volume.
static const float EXTRUSION = 3.0;

// The near cap coincides with the occluder's own lit faces, which the lit pass has
// already written to the depth buffer. Moving it back by a hair makes those faces
// fail the depth test instead of counting themselves as shadowed.
static const float CAP_DEPTH_NUDGE = 0.0001;

struct VS_OUTPUT
{
    float4 Pos : POSITION;
};

VS_OUTPUT ShadowVolumeVS(float4 Pos : POSITION, float3 Normal : NORMAL)
{
    VS_OUTPUT Out;
    float3 fromLight = Pos.xyz - vLightPos.xyz;

    // 1 when the face turns away from the light (or is edge-on), else 0.
    float away = step(0.0, dot(Normal, fromLight));

    float4 moved = float4(Pos.xyz + fromLight * (away * EXTRUSION), 1.0);
    Out.Pos = mul(moved, mWVP);
    Out.Pos.z = Out.Pos.z + Out.Pos.w * CAP_DEPTH_NUDGE;
    return Out;
}

technique TShader
{
    pass P0
    {
        VertexShader = compile vs_1_1 ShadowVolumeVS();
        PixelShader = NULL;
    }
}
