// Shadow volume extrusion for the stencil pass.
//
// The volume mesh carries, on every vertex, the normal of the occluder face it
// belongs to. Vertices of faces turned away from the light are pushed along the
// ray from the light, which opens the zero-area edge quads into the volume's side
// walls and carries the dark-side faces off as the far cap. The light-facing faces
// stay where they are, as the near cap, and so do the sides' edges on the
// occluder: nothing else is moved, so that a side wall meets the dark face
// beside it exactly at the silhouette. (The near cap lies on the occluder's lit
// faces; the program draws the caps a hair behind in depth, apart from the
// sides, so that those faces do not count themselves as shadowed.)

float4x4 mWVP;       // world x view x projection of the occluder instance
float4 vLightPos;    // the shadow-casting light in the instance's object space, w = 1

// Where the dark side is carried: along the ray from the light down to a plane
// just below the floor, which stands at y = 0 in every occluder's object space
// (the instances are scaled, turned about Y and moved along the floor). Every
// receiver, floor or wall, lies between the occluder and that plane. A volume
// that ends there stays close to the room, out of the way of the camera, which
// circles the room from outside: a camera inside a volume would turn the
// counting upside down.
static const float BELOW_FLOOR = 0.05;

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

    // The ray parameter at the plane, counted from the light; a vertex level
    // with or above the light is sent very far instead.
    float drop = max(vLightPos.y - Pos.y, 0.0001);
    float reach = (vLightPos.y + BELOW_FLOOR) / drop;

    float4 moved = float4(Pos.xyz + fromLight * (away * (reach - 1.0)), 1.0);
    Out.Pos = mul(moved, mWVP);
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
