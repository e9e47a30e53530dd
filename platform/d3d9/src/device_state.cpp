// Direct3D 9's default device state, the state groups of the state-block
// types, masked copies between states, and the renderer's copy of a state
// (see device_state.h).
#include "device_state.h"

#include "buffer.h"
#include "texture.h"
#include "vertex_declaration.h"
#include "shader.h"

#include <cstring>

namespace umbra::d3d9 {

namespace {

// Render states are stored as DWORDs, so a float-valued state holds the float's bit pattern, not
// its rounded value: 1.0f becomes 0x3F800000. The bytes go through memcpy because reading a float
// through a DWORD pointer would break the aliasing rules.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One row of the default table. ResetToDefaults uses `state` as the index it writes to, so rows
// may stand in any order, and a state without a row keeps the 0 written before the table is
// applied.
struct RenderStateDefault {
    D3DRENDERSTATETYPE state;
    // A float-valued state has to go through FloatBits here; a plain 1.0f would convert to the
    // integer 1.
    DWORD value;
};

// Every render state with its documented initial value (ZENABLE is set apart).
const RenderStateDefault kRenderStateDefaults[] = {
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, FloatBits(0.0f)},
    {D3DRS_FOGEND, FloatBits(1.0f)},
    {D3DRS_FOGDENSITY, FloatBits(1.0f)},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_POINTSIZE, FloatBits(1.0f)},
    {D3DRS_POINTSIZE_MIN, FloatBits(1.0f)},
    {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE},
    {D3DRS_POINTSCALE_A, FloatBits(1.0f)},
    {D3DRS_POINTSCALE_B, FloatBits(0.0f)},
    {D3DRS_POINTSCALE_C, FloatBits(0.0f)},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_DISCRETE},
    {D3DRS_DEBUGMONITORTOKEN, 0},
    {D3DRS_POINTSIZE_MAX, FloatBits(64.0f)},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0x0000000F},
    {D3DRS_TWEENFACTOR, FloatBits(0.0f)},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC},
    {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
    {D3DRS_SCISSORTESTENABLE, FALSE},
    {D3DRS_SLOPESCALEDEPTHBIAS, 0},
    {D3DRS_ANTIALIASEDLINEENABLE, FALSE},
    {D3DRS_MINTESSELLATIONLEVEL, FloatBits(1.0f)},
    {D3DRS_MAXTESSELLATIONLEVEL, FloatBits(1.0f)},
    {D3DRS_ADAPTIVETESS_X, FloatBits(0.0f)},
    {D3DRS_ADAPTIVETESS_Y, FloatBits(0.0f)},
    {D3DRS_ADAPTIVETESS_Z, FloatBits(1.0f)},
    {D3DRS_ADAPTIVETESS_W, FloatBits(0.0f)},
    {D3DRS_ENABLEADAPTIVETESSELLATION, FALSE},
    {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0x0000000F},
    {D3DRS_COLORWRITEENABLE2, 0x0000000F},
    {D3DRS_COLORWRITEENABLE3, 0x0000000F},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
    {D3DRS_SRGBWRITEENABLE, 0},
    {D3DRS_DEPTHBIAS, 0},
    {D3DRS_WRAP8, 0},
    {D3DRS_WRAP9, 0},
    {D3DRS_WRAP10, 0},
    {D3DRS_WRAP11, 0},
    {D3DRS_WRAP12, 0},
    {D3DRS_WRAP13, 0},
    {D3DRS_WRAP14, 0},
    {D3DRS_WRAP15, 0},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

// The render states of the pixel group; the vertex group is listed apart
// because the two overlap (the fog ranges belong to both).
const D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE,
    D3DRS_FILLMODE,
    D3DRS_SHADEMODE,
    D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_ZFUNC,
    D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_DEPTHBIAS,
    D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL,
    D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS,
    D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,
    D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK,
    D3DRS_TEXTUREFACTOR,
    D3DRS_WRAP0,
    D3DRS_WRAP1,
    D3DRS_WRAP2,
    D3DRS_WRAP3,
    D3DRS_WRAP4,
    D3DRS_WRAP5,
    D3DRS_WRAP6,
    D3DRS_WRAP7,
    D3DRS_WRAP8,
    D3DRS_WRAP9,
    D3DRS_WRAP10,
    D3DRS_WRAP11,
    D3DRS_WRAP12,
    D3DRS_WRAP13,
    D3DRS_WRAP14,
    D3DRS_WRAP15,
    D3DRS_COLORWRITEENABLE,
    D3DRS_COLORWRITEENABLE1,
    D3DRS_COLORWRITEENABLE2,
    D3DRS_COLORWRITEENABLE3,
    D3DRS_BLENDOP,
    D3DRS_SCISSORTESTENABLE,
    D3DRS_SLOPESCALEDEPTHBIAS,
    D3DRS_ANTIALIASEDLINEENABLE,
    D3DRS_TWOSIDEDSTENCILMODE,
    D3DRS_CCW_STENCILFAIL,
    D3DRS_CCW_STENCILZFAIL,
    D3DRS_CCW_STENCILPASS,
    D3DRS_CCW_STENCILFUNC,
    D3DRS_BLENDFACTOR,
    D3DRS_SRGBWRITEENABLE,
    D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_SRCBLENDALPHA,
    D3DRS_DESTBLENDALPHA,
    D3DRS_BLENDOPALPHA,
};

// Four states stand in both groups: the three fog range values and SHADEMODE. MaskOf sets bits, so
// for D3DSBT_ALL the second setting changes nothing. D3DRS_DEBUGMONITORTOKEN is in neither list,
// so no mask from MaskOf carries it.
const D3DRENDERSTATETYPE kVertexRenderStates[] = {
    D3DRS_CULLMODE,
    D3DRS_FOGENABLE,
    D3DRS_FOGCOLOR,
    D3DRS_FOGTABLEMODE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_RANGEFOGENABLE,
    D3DRS_AMBIENT,
    D3DRS_COLORVERTEX,
    D3DRS_FOGVERTEXMODE,
    D3DRS_CLIPPING,
    D3DRS_LIGHTING,
    D3DRS_LOCALVIEWER,
    D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_VERTEXBLEND,
    D3DRS_CLIPPLANEENABLE,
    D3DRS_POINTSIZE,
    D3DRS_POINTSIZE_MIN,
    D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE,
    D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B,
    D3DRS_POINTSCALE_C,
    D3DRS_MULTISAMPLEANTIALIAS,
    D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE,
    D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE,
    D3DRS_TWEENFACTOR,
    D3DRS_POSITIONDEGREE,
    D3DRS_NORMALDEGREE,
    D3DRS_MINTESSELLATIONLEVEL,
    D3DRS_MAXTESSELLATIONLEVEL,
    D3DRS_ADAPTIVETESS_X,
    D3DRS_ADAPTIVETESS_Y,
    D3DRS_ADAPTIVETESS_Z,
    D3DRS_ADAPTIVETESS_W,
    D3DRS_ENABLEADAPTIVETESSELLATION,
    D3DRS_NORMALIZENORMALS,
    D3DRS_SPECULARENABLE,
    D3DRS_SHADEMODE,
};

// The stage state numbers have gaps (BUMPENVLSCALE is 22, right after TEXCOORDINDEX at 11), so
// MaskOf walks this list and not a range. A state missing here would be left out of the pixel
// group's mask.
const D3DTEXTURESTAGESTATETYPE kStageStates[] = {
    D3DTSS_COLOROP,        D3DTSS_COLORARG1,
    D3DTSS_COLORARG2,      D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1,      D3DTSS_ALPHAARG2,
    D3DTSS_BUMPENVMAT00,   D3DTSS_BUMPENVMAT01,
    D3DTSS_BUMPENVMAT10,   D3DTSS_BUMPENVMAT11,
    D3DTSS_TEXCOORDINDEX,  D3DTSS_BUMPENVLSCALE,
    D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS,
    D3DTSS_COLORARG0,      D3DTSS_ALPHAARG0,
    D3DTSS_RESULTARG,      D3DTSS_CONSTANT,
};

// The two stage states that belong to the vertex group. MaskOf keeps them out of a pixel-only mask
// and sets them by name for the vertex group, so a change here needs the same change there.
bool IsVertexStageState(DWORD type) { return type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS; }

// Copies the elements whose bit is set and leaves the others in `to` alone. N comes from the mask,
// so both arrays need at least N elements. The bytes are copied because an element can itself be
// an array, which cannot be assigned: bit 5 of vsConstantF moves the 16 bytes of register 5.
// Elements that hold a Binding must not come through here, since a byte copy would skip the
// reference counting.
template <size_t N>
void CopyMaskedArray(const std::bitset<N>& mask, const auto* from, auto* to) {
    // A recorded block often carries just a few parts, so an empty mask skips the walk over its
    // array, which for the transforms would be 512 tests.
    if (mask.none()) return;
    for (size_t i = 0; i < N; ++i)
        if (mask[i]) std::memcpy(&to[i], &from[i], sizeof to[i]);
}

}  // namespace

// Folds two separate ranges of sampler numbers into one dense array index. Numbers 0 to 15 map to
// themselves; D3DDMAPSAMPLER is 256, so 256 becomes slot 16 and the vertex samplers 257 to 260
// become 17 to 20. A number between the ranges, such as 100, or past them has no slot.
int SamplerSlot(DWORD sampler) {
    if (sampler < D3D_MAX_SAMPLERS) return int(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DDMAPSAMPLER + 4)
        return int(D3D_MAX_SAMPLERS + sampler - D3DDMAPSAMPLER);
    // Callers have to test for a negative slot before they index the texture or sampler arrays
    // with it.
    return -1;
}

// Overwrites every part of the state, so it serves a fresh state as well as one in use. Plain
// values are zeroed and then filled in; the parts that hold a Binding are assigned, so that what
// they held before is released.
void ResetToDefaults(DeviceState& s, UINT width, UINT height, bool autoDepthStencil) {
    // State numbers are not contiguous, so the table cannot cover every element. Zeroing has to
    // come first, or the gaps would keep old or indeterminate values and the table's values would
    // be wiped.
    std::memset(s.renderState, 0, sizeof s.renderState);
    for (const auto& entry : kRenderStateDefaults) s.renderState[entry.state] = entry.value;
    // This default depends on the device and not on a constant, which is why it has no row in the
    // table.
    s.renderState[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;

    std::memset(s.stageState, 0, sizeof s.stageState);
    // Stage 0 multiplies the texture's colour with the current colour and takes alpha from the
    // texture; the later stages start disabled. Stage states not named in the loop, such as the
    // bump matrix and the constant, stay at the 0 written above.
    for (DWORD stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage) {
        DWORD* t = s.stageState[stage];
        t[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number: stage 3 reads set
        // 3.
        t[D3DTSS_TEXCOORDINDEX] = stage;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }

    std::memset(s.samplerState, 0, sizeof s.samplerState);
    // Covers all 21 slots, so the displacement-map and vertex samplers get the same defaults as
    // the pixel samplers. States not named here, such as the border colour and the LOD bias,
    // remain 0.
    for (auto& sampler : s.samplerState) {
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }

    // All 512 entries become identity, including those whose index names no transform, so a matrix
    // the application never set leaves vertices unchanged.
    for (auto& m : s.transform) {
        m = D3DMATRIX{};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
    }
    // The viewport spans the whole render target with the full depth range; a 640 x 480 target
    // gives X 0, Y 0, 640 wide, 480 high, depth 0 to 1.
    s.viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    s.material = D3DMATERIAL9{};
    // A RECT holds edges and not a size. With left and top at 0, right and bottom equal the width
    // and height.
    s.scissorRect = RECT{0, 0, LONG(width), LONG(height)};
    std::memset(s.clipPlane, 0, sizeof s.clipPlane);
    // With the map empty, GetLight and GetLightEnable fail for an index until SetLight or
    // LightEnable creates its entry.
    s.lights.clear();
    // Assigning an empty value swaps the old binding into a temporary, whose destructor calls
    // Unbind. A memset here would lose that call and leave the object's binding count too high.
    for (auto& texture : s.texture) texture = {};
    for (auto& stream : s.stream) stream = {};
    // A frequency of 1 is ordinary, non-instanced drawing, so zero would be the wrong start value
    // for this array.
    for (auto& frequency : s.streamFrequency) frequency = 1;
    s.indices = {};
    // The declaration and the FVF code describe the same vertex format, so they are cleared
    // together, as they are also set and copied together.
    s.declaration = {};
    s.fvf = 0;
    s.vertexShader = {};
    s.pixelShader = {};
    std::memset(s.vsConstantF, 0, sizeof s.vsConstantF);
    std::memset(s.vsConstantI, 0, sizeof s.vsConstantI);
    std::memset(s.vsConstantB, 0, sizeof s.vsConstantB);
    std::memset(s.psConstantF, 0, sizeof s.psConstantF);
    std::memset(s.psConstantI, 0, sizeof s.psConstantI);
    std::memset(s.psConstantB, 0, sizeof s.psConstantB);
}

// D3DSBT_ALL is the pixel group, the vertex group and the parts that belong to neither. The bits
// add up, so overlaps between the groups do no harm. A type other than the three known ones would
// yield an empty mask; CreateStateBlock refuses it beforehand.
StateMask MaskOf(D3DSTATEBLOCKTYPE type, const DeviceState& state) {
    StateMask m;
    const bool pixel = type == D3DSBT_ALL || type == D3DSBT_PIXELSTATE;
    const bool vertex = type == D3DSBT_ALL || type == D3DSBT_VERTEXSTATE;
    if (pixel) {
        for (auto rs : kPixelRenderStates) m.renderState.set(rs);
        for (auto& stage : m.stageState)
            for (auto tss : kStageStates)
                if (type == D3DSBT_ALL || !IsVertexStageState(tss)) stage.set(tss);
        for (auto& sampler : m.samplerState) {
            // Sampler states are numbered from 1 (D3DSAMP_ADDRESSU), so bit 0 stays clear.
            for (DWORD i = D3DSAMP_ADDRESSU; i < D3D_SAMPLERSTATE_COUNT; ++i) sampler.set(i);
            // The displacement-map offset belongs to the vertex group. It is taken out again for a
            // pixel-only block, while the vertex branch below sets it for its own blocks.
            if (type != D3DSBT_ALL) sampler.reset(D3DSAMP_DMAPOFFSET);
        }
        m.psConstantF.set();
        m.psConstantI.set();
        m.psConstantB.set();
        m.pixelShader = true;
    }
    if (vertex) {
        for (auto rs : kVertexRenderStates) m.renderState.set(rs);
        for (auto& stage : m.stageState) {
            stage.set(D3DTSS_TEXCOORDINDEX);
            stage.set(D3DTSS_TEXTURETRANSFORMFLAGS);
        }
        for (auto& sampler : m.samplerState) sampler.set(D3DSAMP_DMAPOFFSET);
        // Lights live in a sparse map, so the mask has to name them one by one. It carries those
        // that exist now: with lights 0 and 7 defined, a light 3 created later is not part of the
        // mask.
        for (const auto& [index, entry] : state.lights) {
            m.lightValue.insert(index);
            m.lightEnable.insert(index);
        }
        m.vsConstantF.set();
        m.vsConstantI.set();
        m.vsConstantB.set();
        // The vertex group takes the stream frequencies, but the stream buffers themselves, with
        // offset and stride, come only with D3DSBT_ALL below.
        m.streamFrequency.set();
        // One flag stands for both the declaration and the FVF code; CopyMasked copies the pair.
        m.vertexFormat = true;
        m.vertexShader = true;
    }
    // Transforms, textures, streams, indices, clip planes, viewport, material and scissor belong
    // to neither group, so a pixel or vertex block leaves them untouched when it is applied.
    if (type == D3DSBT_ALL) {
        for (DWORD i = 0; i < kTransformCount; ++i) m.transform.set(i);
        m.texture.set();
        m.stream.set();
        m.clipPlane.set();
        m.viewport = m.material = m.scissorRect = m.indices = true;
    }
    return m;
}

// Direction is up to the caller: the same mask serves to refresh a block from the device and to
// write a block back. Plain arrays go through CopyMaskedArray; whatever holds a Binding is
// assigned element by element, so that the new object is bound and the old one unbound.
void CopyMasked(const StateMask& m, const DeviceState& from, DeviceState& to) {
    CopyMaskedArray(m.renderState, from.renderState, to.renderState);
    for (DWORD i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i)
        CopyMaskedArray(m.stageState[i], from.stageState[i], to.stageState[i]);
    for (DWORD i = 0; i < kSamplerSlots; ++i)
        CopyMaskedArray(m.samplerState[i], from.samplerState[i], to.samplerState[i]);
    CopyMaskedArray(m.transform, from.transform, to.transform);
    CopyMaskedArray(m.clipPlane, from.clipPlane, to.clipPlane);
    CopyMaskedArray(m.streamFrequency, from.streamFrequency, to.streamFrequency);
    CopyMaskedArray(m.vsConstantF, from.vsConstantF, to.vsConstantF);
    CopyMaskedArray(m.vsConstantI, from.vsConstantI, to.vsConstantI);
    CopyMaskedArray(m.vsConstantB, from.vsConstantB, to.vsConstantB);
    CopyMaskedArray(m.psConstantF, from.psConstantF, to.psConstantF);
    CopyMaskedArray(m.psConstantI, from.psConstantI, to.psConstantI);
    CopyMaskedArray(m.psConstantB, from.psConstantB, to.psConstantB);
    // The binding and the raw texture pointer beside it are copied as one, so the pointer does not
    // outlast the binding that keeps its object alive.
    for (DWORD i = 0; i < kSamplerSlots; ++i)
        if (m.texture[i]) to.texture[i] = from.texture[i];
    for (DWORD i = 0; i < D3DMAXNUMSTREAMS; ++i)
        if (m.stream[i]) to.stream[i] = from.stream[i];
    // A light missing in `to` is created here and starts disabled; one that exists keeps its
    // enable flag, which only the loop over lightEnable changes.
    for (DWORD index : m.lightValue)
        if (auto it = from.lights.find(index); it != from.lights.end()) to.lights[index].light = it->second.light;
    for (DWORD index : m.lightEnable) {
        auto it = from.lights.find(index);
        if (it == from.lights.end()) continue;
        // If `to` already has the light, just the flag changes and its parameters stay. If the
        // entry is new, it also takes the parameters from `from`, since it would otherwise be a
        // zeroed D3DLIGHT9 whose type is not a valid one.
        auto [target, created] = to.lights.try_emplace(index);
        if (created) target->second.light = it->second.light;
        target->second.enabled = it->second.enabled;
    }
    if (m.viewport) to.viewport = from.viewport;
    if (m.material) to.material = from.material;
    if (m.scissorRect) to.scissorRect = from.scissorRect;
    if (m.indices) to.indices = from.indices;
    // Copying just one of the two would leave GetFVF and GetVertexDeclaration describing different
    // formats.
    if (m.vertexFormat) {
        to.declaration = from.declaration;
        to.fvf = from.fvf;
    }
    if (m.vertexShader) to.vertexShader = from.vertexShader;
    if (m.pixelShader) to.pixelShader = from.pixelShader;
}

// Only the set of carried parts grows; no bit is cleared and no value moves. Whoever merges masks
// has to see to it that the state beside `m` holds values for the parts added.
void Merge(StateMask& m, const StateMask& o) {
    m.renderState |= o.renderState;
    for (DWORD i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) m.stageState[i] |= o.stageState[i];
    for (DWORD i = 0; i < kSamplerSlots; ++i) m.samplerState[i] |= o.samplerState[i];
    m.transform |= o.transform;
    m.texture |= o.texture;
    m.stream |= o.stream;
    m.streamFrequency |= o.streamFrequency;
    m.clipPlane |= o.clipPlane;
    m.vsConstantF |= o.vsConstantF;
    m.vsConstantI |= o.vsConstantI;
    m.vsConstantB |= o.vsConstantB;
    m.psConstantF |= o.psConstantF;
    m.psConstantI |= o.psConstantI;
    m.psConstantB |= o.psConstantB;
    // The sets drop duplicates: merging {2, 5} into {0, 2} gives {0, 2, 5}.
    m.lightValue.insert(o.lightValue.begin(), o.lightValue.end());
    m.lightEnable.insert(o.lightEnable.begin(), o.lightEnable.end());
    m.viewport |= o.viewport;
    m.material |= o.material;
    m.scissorRect |= o.scissorRect;
    m.indices |= o.indices;
    m.vertexFormat |= o.vertexFormat;
    m.vertexShader |= o.vertexShader;
    m.pixelShader |= o.pixelShader;
}

// Fills `p` completely enough that it can be reused from draw to draw: absent textures,
// declaration and shaders are written as null or empty, so nothing bound for an earlier draw
// lingers. The sizes of the block copies come from the destination, so the arrays on both sides
// must keep the same layout.
void BuildPipelineState(const DeviceState& s, PipelineState& p) {
    std::memcpy(p.renderState, s.renderState, sizeof p.renderState);
    std::memcpy(p.stageState, s.stageState, sizeof p.stageState);
    // The pixel samplers, then the vertex samplers past the displacement map's slot.
    std::memcpy(p.samplerState, s.samplerState, sizeof p.samplerState[0] * D3D_MAX_SAMPLERS);
    // Slot 16 is the displacement map's, so the source starts at slot 17 and the four vertex
    // samplers land directly behind the pixel samplers.
    std::memcpy(p.samplerState[kVertexSamplerBase], s.samplerState[D3D_MAX_SAMPLERS + 1], sizeof p.samplerState[0] * 4);
    p.world = s.transform[D3DTS_WORLD];
    // D3DTS_WORLD is matrix 0 of the world palette, at index 256. The three blend matrices are the
    // next ones, indices 257 to 259; palette entries beyond them are not handed on.
    for (DWORD i = 0; i < 3; ++i) p.blendWorld[i] = s.transform[D3DTS_WORLDMATRIX(i + 1)];
    p.view = s.transform[D3DTS_VIEW];
    p.projection = s.transform[D3DTS_PROJECTION];
    for (DWORD i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) p.textureTransform[i] = s.transform[D3DTS_TEXTURE0 + i];
    p.viewport = s.viewport;
    p.scissorRect = s.scissorRect;
    p.material = s.material;
    p.lightCount = 0;
    // The map iterates in ascending index order, so with more than eight lights enabled the eight
    // lowest indices are kept. Enabled lights 0, 4 and 9 fill slots 0, 1 and 2, each with its
    // original index beside it.
    for (const auto& [index, entry] : s.lights)
        if (entry.enabled && p.lightCount < 8) p.lights[p.lightCount++] = LightSlot{entry.light, index};
    std::memcpy(p.clipPlanes, s.clipPlane, sizeof p.clipPlanes);
    for (int i = 0; i < kSamplerCount; ++i) {
        // Same shift as for the sampler states: from the first vertex sampler on, the slot is one
        // higher, which steps over the displacement map. The two mappings must agree, or a texture
        // would be paired with another sampler's states.
        const int slot = i < kVertexSamplerBase ? i : i + 1;
        p.textures[i] = s.texture[slot].texture ? s.texture[slot].texture->Storage() : nullptr;
    }
    p.fvf = s.fvf;
    // Without a declaration the element list is emptied, which also covers an FVF code that was
    // stored although no declaration could be made for it.
    if (s.declaration)
        p.declaration = s.declaration->Elements();
    else
        p.declaration.clear();
    p.vertexShader = s.vertexShader ? s.vertexShader->Program() : nullptr;
    // Unlike the pixel constants below, these are copied whether or not a vertex shader is bound.
    std::memcpy(p.vsConstantsF, s.vsConstantF, sizeof p.vsConstantsF);
    std::memcpy(p.vsConstantsI, s.vsConstantI, sizeof p.vsConstantsI);
    std::memcpy(p.vsConstantsB, s.vsConstantB, sizeof p.vsConstantsB);
    // The pixel constants only matter to a pixel shader; fixed-function draws skip their copy.
    p.pixelShader = s.pixelShader ? s.pixelShader->Program() : nullptr;
    // When no pixel shader is bound, the constants in `p` keep whatever an earlier call left
    // there, so they mean something only while p.pixelShader is set.
    if (p.pixelShader) {
        std::memcpy(p.psConstantsF, s.psConstantF, sizeof p.psConstantsF);
        std::memcpy(p.psConstantsI, s.psConstantI, sizeof p.psConstantsI);
        std::memcpy(p.psConstantsB, s.psConstantB, sizeof p.psConstantsB);
    }
}

}  // namespace umbra::d3d9
