// Derivation of the pixel-stage state of a draw from the device's states.
#include "draw_context.h"

#include "vertex_program.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>

namespace umbra::d3d9 {

// Turns the device's render, stage and sampler states into one DrawContext. BuildDrawContext
// copies the active texture stages, settles fog, numbers the varyings and lets Classify look for a
// fast combiner; a pixel program then overrides those results through SetProgram. Depth, stencil,
// blend and sample settings follow, and the span key comes last because it is made from the
// finished context. The context also holds references to the textures its samplers point at.
static float FloatOf(DWORD bits) {
    float f;
    // The DWORD carries the float's bits, so they are copied, not converted: 0x3F800000 must give
    // 1.0, where a cast would give 1065353216.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Which of arguments 0, 1, 2 a texture operation reads (bit i: argument i).
static unsigned ArgumentsRead(DWORD op) {
    switch (op) {
    case D3DTOP_DISABLE: return 0;
    case D3DTOP_SELECTARG1: return 2;
    case D3DTOP_SELECTARG2: return 4;
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP: return 7;
    // The remaining operations count as two-argument ones: 6 is bits 1 and 2, so argument 0 is
    // ignored whatever it holds.
    default: return 6;
    }
}

// These two blend by the texture's alpha without naming it in an argument, so a scan of the
// arguments alone would miss that the stage samples.
static bool IsTextureOp(DWORD op) { return op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM; }

// Whether an operation names D3DTA_TEXTURE in an argument it reads.
static bool NamesTexture(DWORD op, const DWORD (&args)[3]) {
    // COLORARG1 names the texture by default, so only arguments that are read may count:
    // SELECTARG2 with the diffuse colour in argument 2 does not name it.
    const unsigned read = ArgumentsRead(op);
    for (int a = 0; a < 3; ++a)
        if ((read >> a) & 1 && (args[a] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return true;
    return false;
}

// A stage without a texture whose colour (or alpha) operation names the
// texture passes the colour (or alpha) it is given through to its result
// register, as Direct3D 9 does; an operation that only blends by the
// texture's alpha reads it as 1.
static void PassThroughWithoutTexture(StageSetup& st) {
    // Colour and alpha are tested apart, so one can pass through while the other still runs its
    // own operation. The result register is left as set.
    if (NamesTexture(st.colorOp, st.colorArg)) {
        st.colorOp = D3DTOP_SELECTARG1;
        st.colorArg[1] = D3DTA_CURRENT;
    }
    if (NamesTexture(st.alphaOp, st.alphaArg)) {
        st.alphaOp = D3DTOP_SELECTARG1;
        st.alphaArg[1] = D3DTA_CURRENT;
    }
}

// Stage 0's texture and diffuse terms, without modifiers (CURRENT is the
// diffuse colour at stage 0).
static bool IsPlain(DWORD arg, DWORD source) {
    DWORD sel = arg & D3DTA_SELECTMASK;
    // The complement and alpha-replicate modifiers lie outside the select mask, so D3DTA_TEXTURE |
    // D3DTA_COMPLEMENT is turned down here.
    if (arg & ~D3DTA_SELECTMASK) return false;
    return sel == source || (source == D3DTA_DIFFUSE && sel == D3DTA_CURRENT);
}

// Picks a fast combiner when the stages match one; each early return leaves kGeneral in place. It
// reads the copied stages, so it must run after they are filled and rewritten for unbound
// textures.
static void Classify(DrawContext& d) {
    if (d.stageCount == 0) {
        d.combiner = Combiner::kDiffuse;
        return;
    }
    if (d.stageCount != 1) return;
    const StageSetup& st = d.stages[0];
    // The fast combiners stand for a result in CURRENT; a stage that writes TEMP leaves CURRENT as
    // it was.
    if (st.resultArg != D3DTA_CURRENT) return;
    auto alphaIs = [&](DWORD source) {
        return (st.alphaOp == D3DTOP_SELECTARG1 && IsPlain(st.alphaArg[1], source)) ||
               (st.alphaOp == D3DTOP_SELECTARG2 && IsPlain(st.alphaArg[2], source));
    };
    bool alphaModulate = st.alphaOp == D3DTOP_MODULATE &&
                         ((IsPlain(st.alphaArg[1], D3DTA_TEXTURE) && IsPlain(st.alphaArg[2], D3DTA_DIFFUSE)) ||
                          (IsPlain(st.alphaArg[1], D3DTA_DIFFUSE) && IsPlain(st.alphaArg[2], D3DTA_TEXTURE)));
    // A disabled alpha operation lets the incoming alpha through, which at stage 0 is the diffuse
    // alpha, so it joins the kDiffuse case.
    AlphaSource alpha;
    if (alphaModulate)
        alpha = AlphaSource::kTextureTimesDiffuse;
    else if (alphaIs(D3DTA_TEXTURE))
        alpha = AlphaSource::kTexture;
    else if (st.alphaOp == D3DTOP_DISABLE || alphaIs(D3DTA_DIFFUSE))
        alpha = AlphaSource::kDiffuse;
    else
        return;
    bool colorModulate = st.colorOp == D3DTOP_MODULATE &&
                         ((IsPlain(st.colorArg[1], D3DTA_TEXTURE) && IsPlain(st.colorArg[2], D3DTA_DIFFUSE)) ||
                          (IsPlain(st.colorArg[1], D3DTA_DIFFUSE) && IsPlain(st.colorArg[2], D3DTA_TEXTURE)));
    bool colorDiffuse = (st.colorOp == D3DTOP_SELECTARG1 && IsPlain(st.colorArg[1], D3DTA_DIFFUSE)) ||
                        (st.colorOp == D3DTOP_SELECTARG2 && IsPlain(st.colorArg[2], D3DTA_DIFFUSE));
    // Diffuse colour with texture alpha fits neither branch and stays general, while a modulated
    // colour accepts all three alpha sources and records which one applies.
    if (colorDiffuse && alpha == AlphaSource::kDiffuse) {
        d.combiner = Combiner::kDiffuse;
    } else if (colorModulate) {
        d.combiner = Combiner::kModulateTexture;
        d.alphaSource = alpha;
    }
}

// The sampler of a draw's sampler `index` (kSamplerCount of them), bound
// to its texture; the texture is kept alive by the draw.
static SamplerSetup SamplerOf(const PipelineState& state, int index, DrawContext& d) {
    SamplerSetup sm;
    const TextureStorage* tex = state.textures[index].get();
    // The tests run from the pointer inwards, each guarding the next. A failure returns the
    // default setup, whose null texture is what the varying layout checks for.
    if (!tex || tex->levels.empty() || !tex->levels[0] || tex->levels[0]->width == 0) return sm;
    // sm.texture is a raw pointer, so it needs this reference beside it to stay valid until the
    // draw is done.
    d.textures[size_t(index)] = state.textures[index];
    const DWORD* ss = state.samplerState[index];
    sm.texture = tex;
    sm.type = tex->type;
    // A cube face's edge is clamped: its neighbours are other faces, which are not filtered across.
    const bool cube = tex->type == D3DRTYPE_CUBETEXTURE;
    sm.addressU = cube ? DWORD(D3DTADDRESS_CLAMP) : ss[D3DSAMP_ADDRESSU];
    sm.addressV = cube ? DWORD(D3DTADDRESS_CLAMP) : ss[D3DSAMP_ADDRESSV];
    sm.addressW = ss[D3DSAMP_ADDRESSW];
    sm.magFilter = ss[D3DSAMP_MAGFILTER];
    sm.minFilter = ss[D3DSAMP_MINFILTER];
    sm.mipFilter = ss[D3DSAMP_MIPFILTER];
    sm.border = ColorFromArgb(ss[D3DSAMP_BORDERCOLOR]);
    // Without mip filtering Direct3D 9 samples level 0, whatever MAXMIPLEVEL says.
    sm.maxMipLevel = sm.mipFilter == D3DTEXF_NONE ? 0 : ss[D3DSAMP_MAXMIPLEVEL];
    sm.lodBias = FloatOf(ss[D3DSAMP_MIPMAPLODBIAS]);
    // A setting of 0 becomes 1 and a large one is cut to kMaxAnisotropy, so the sample count stays
    // usable.
    sm.maxAnisotropy = std::clamp<DWORD>(ss[D3DSAMP_MAXANISOTROPY], 1, kMaxAnisotropy);
    sm.srgb = ss[D3DSAMP_SRGBTEXTURE] != FALSE;
    // A mip filter on a texture with one level has nothing to choose between, so it does not ask
    // for a level of detail.
    const bool mips = sm.mipFilter != D3DTEXF_NONE && tex->LevelCount() > 1;
    const bool anisotropic = sm.minFilter == D3DTEXF_ANISOTROPIC && sm.maxAnisotropy > 1;
    // The level of detail also tells magnification from minification, so differing filters need it
    // even without mips. Linear for both on a single level does not.
    sm.needsLod = mips || anisotropic || (sm.minFilter != sm.magFilter);
    return sm;
}

// The float of VertexOutputs that component `component` of a semantic
// comes from: a vs_3_0 program's output register of that semantic, else the
// fixed outputs (the colours, the coordinate sets, fog). A component nothing
// writes reads 0, or 1 for w.
static int16_t VaryingSource(const VertexProgram* vertex, uint8_t usage, uint8_t usageIndex, uint8_t component) {
    const int16_t missing = component == 3 ? kVaryingOne : kVaryingZero;
    if (vertex && WritesOutputRegisters(*vertex)) {
        for (const VertexProgramOutput& o : ProgramOutputs(*vertex)) {
            if (o.usage != usage || o.usageIndex != usageIndex || !o.mask) continue;
            // Components count from the lowest bit of the output's mask, as an output may sit in
            // the upper part of a register. With mask 1100, component 1 is 2 + 1 = 3, the
            // register's w; component 2 would be 4 and counts as missing.
            const unsigned c = unsigned(std::countr_zero(unsigned(o.mask))) + component;
            if (c >= 4 || !(o.mask & (1u << c))) return missing;
            // The result is an index in floats, four to a register: y of register 2 lies 2 · 4 + 1
            // = 9 floats after the start of outputs.
            return int16_t(offsetof(VertexOutputs, outputs) / sizeof(float) + o.reg * 4 + c);
        }
        // The fixed outputs are not tried for a program that writes output registers.
        return missing;
    }
    switch (usage) {
    case D3DDECLUSAGE_COLOR:
        // There are two colours; a higher index would land in some other field of VertexOutputs.
        if (usageIndex > 1) return missing;
        return int16_t((usageIndex == 0 ? offsetof(VertexOutputs, diffuse) : offsetof(VertexOutputs, specular)) /
                           sizeof(float) +
                       component);
    case D3DDECLUSAGE_TEXCOORD:
        if (usageIndex > 7) return missing;
        return int16_t(offsetof(VertexOutputs, texcoord) / sizeof(float) + usageIndex * 4 + component);
    case D3DDECLUSAGE_FOG: return component == 0 ? int16_t(offsetof(VertexOutputs, fog) / sizeof(float)) : missing;
    default: return missing;
    }
}

// A pixel program's part of a draw: its constants, samplers and varyings.
static void SetProgram(const PipelineState& state, DrawContext& d) {
    // Shared by all draws and atomic, so concurrent builds get different numbers. The first is 1,
    // and two draws with the same program still differ.
    static std::atomic<uint64_t> serials{0};
    auto setup = std::make_shared<ProgramSetup>();
    const PixelProgram& p = *state.pixelShader;
    setup->program = state.pixelShader;
    setup->serial = ++serials;
    PixelConstants& k = setup->constants;
    // The device's constants go in first and the program's own definitions over them, so a def of
    // c0 wins over the value the application set. Copying also fixes the values for this draw.
    std::memcpy(k.f, state.psConstantsF, sizeof k.f);
    std::memcpy(k.i, state.psConstantsI, sizeof k.i);
    std::memcpy(k.b, state.psConstantsB, sizeof k.b);
    for (auto& [r, v] : p.code.defF) std::memcpy(k.f[r], v.data(), sizeof k.f[r]);
    for (auto& [r, v] : p.code.defI) std::memcpy(k.i[r], v.data(), sizeof k.i[r]);
    for (auto& [r, v] : p.code.defB) k.b[r] = v;
    // Samplers the program does not declare keep a null texture, and their textures are not
    // retained.
    for (int s = 0; s < D3D_MAX_SAMPLERS; ++s)
        if (p.samplerTypes[size_t(s)]) setup->samplers[s] = SamplerOf(state, s, d);
    // Replaces the count made for the texture stages: here varying i is simply the program's input
    // i.
    d.varyingCount = int(p.inputs.size());
    // The colour inputs lead the list, so a count is enough to mark the ones that are flat.
    d.flatVaryings = d.flat ? int(p.colorInputs) : 0;
    for (size_t i = 0; i < p.inputs.size(); ++i) {
        const PixelInputSlot& in = p.inputs[i];
        d.varyingSource[i] = VaryingSource(state.vertexShader.get(), in.usage, in.usageIndex, in.component);
        // Marks the set for fixed-function vertex processing to compute: reading TEXCOORD2 sets
        // bit 2, value 4.
        if (in.usage == D3DDECLUSAGE_TEXCOORD && in.usageIndex < 8) d.texcoordSets |= 1u << in.usageIndex;
    }
    d.program = std::move(setup);
}

// The standard sample positions of 2, 4 and 8 samples, in sixteenths of a
// pixel from its centre.
static const int8_t (*StandardPattern(unsigned samples))[2] {
    static const int8_t kTwo[2][2] = {{4, 4}, {-4, -4}};
    static const int8_t kFour[4][2] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
    static const int8_t kEight[8][2] = {{1, -3}, {-1, 3}, {5, 1}, {-3, -5}, {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};
    // Counts other than 2 and 4 use the eight-sample table, so a count of 3 would take its first
    // three positions. The caller must not read past eight.
    return samples == 2 ? kTwo : samples == 4 ? kFour : kEight;
}

static void SetSamples(const PipelineState& state, const SurfaceStorage* target, DrawContext& d) {
    // Without a multisampled target the defaults stand: one sample at the centre, with every mask
    // bit set.
    if (!target || target->samples <= 1) return;
    const DWORD* rs = state.renderState;
    d.samples = std::min<unsigned>(target->samples, kMaxSamples);
    d.sampleMask = target->maskable ? rs[D3DRS_MULTISAMPLEMASK] : ~0u;
    // Count and mask are already set, so the samples stay separately maskable even though they all
    // sit at the centre.
    if (!rs[D3DRS_MULTISAMPLEANTIALIAS]) return;
    const int8_t(*pattern)[2] = StandardPattern(d.samples);
    for (unsigned s = 0; s < d.samples; ++s) d.sampleX[s] = pattern[s][0], d.sampleY[s] = pattern[s][1];
}

// Either target may be null. Without a colour target the write mask is 0; without a depth target
// the empty layout keeps the depth and stencil tests off. States that are disabled leave the
// defaults of DrawContext in place.
std::shared_ptr<DrawContext> BuildDrawContext(const PipelineState& state, const SurfaceStorage* color,
                                              const SurfaceStorage* depth, bool pretransformed) {
    auto d = std::make_shared<DrawContext>();
    const DWORD* rs = state.renderState;

    d->flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    d->textureFactor = ColorFromArgb(rs[D3DRS_TEXTUREFACTOR]);
    d->specularAdd = rs[D3DRS_SPECULARENABLE] != FALSE;

    // Gathers whether anything reads the specular colour, so that its four varyings are
    // interpolated only when needed.
    bool readsSpecular = d->specularAdd;
    int stageCount = 0;
    for (int s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s) {
        const DWORD* ts = state.stageState[s];
        // The first stage with a disabled colour operation ends the chain, even if later stages
        // are enabled; 0 counts as disabled too.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] == 0) break;
        StageSetup& st = d->stages[s];
        st.colorOp = ts[D3DTSS_COLOROP];
        st.alphaOp = ts[D3DTSS_ALPHAOP];
        st.colorArg[0] = ts[D3DTSS_COLORARG0];
        st.colorArg[1] = ts[D3DTSS_COLORARG1];
        st.colorArg[2] = ts[D3DTSS_COLORARG2];
        st.alphaArg[0] = ts[D3DTSS_ALPHAARG0];
        st.alphaArg[1] = ts[D3DTSS_ALPHAARG1];
        st.alphaArg[2] = ts[D3DTSS_ALPHAARG2];
        st.resultArg = (ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
        const TextureStorage* tex = state.textures[s].get();
        const bool bound = tex && !tex->levels.empty() && tex->levels[0] && tex->levels[0]->width > 0;
        // Must come before the scan below, so that a rewritten stage no longer counts as reading
        // the texture. A blend by texture alpha that names no texture stays, with a null sampler.
        if (!bound) PassThroughWithoutTexture(st);
        bool texture = IsTextureOp(st.colorOp) || IsTextureOp(st.alphaOp);
        unsigned cr = ArgumentsRead(st.colorOp), ar = ArgumentsRead(st.alphaOp);
        for (int a = 0; a < 3; ++a) {
            // ~0u marks an argument that is not read, so a leftover D3DTA_SPECULAR in it does not
            // cost four varyings.
            DWORD sources[2] = {(cr >> a) & 1 ? st.colorArg[a] : ~0u, (ar >> a) & 1 ? st.alphaArg[a] : ~0u};
            for (DWORD src : sources) {
                if (src == ~0u) continue;
                texture |= (src & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
                readsSpecular |= (src & D3DTA_SELECTMASK) == D3DTA_SPECULAR;
            }
        }
        st.readsTexture = texture;
        // The low three bits pick the set and drop the generation mode held in the upper half:
        // D3DTSS_TCI_CAMERASPACENORMAL | 2 gives 2.
        st.coordSet = state.vertexShader ? int(ts[D3DTSS_TEXCOORDINDEX] & 7) : s;
        st.coordVarying = -1;
        if (texture && bound) st.sampler = SamplerOf(state, s, *d);
        ++stageCount;
    }
    d->stageCount = stageCount;

    // Fog: the table mode when it is set, else the vertices' factor. Table
    // fog goes by the eye distance w when fixed-function vertices pass a
    // projection with a perspective divide, else by the depth z.
    if (rs[D3DRS_FOGENABLE]) {
        d->fogColor = ColorFromArgb(rs[D3DRS_FOGCOLOR]);
        d->fogTableMode = rs[D3DRS_FOGTABLEMODE];
        d->fogStart = FloatOf(rs[D3DRS_FOGSTART]);
        d->fogEnd = FloatOf(rs[D3DRS_FOGEND]);
        d->fogDensity = FloatOf(rs[D3DRS_FOGDENSITY]);
        if (d->fogTableMode == D3DFOG_LINEAR || d->fogTableMode == D3DFOG_EXP || d->fogTableMode == D3DFOG_EXP2) {
            d->fog = FogWork::kTable;
            const D3DMATRIX& p = state.projection;
            // With a last column of 0, 0, 0, 1 every vertex gets w = 1, which says nothing about
            // distance, so fog goes by z.
            const bool affine = p._14 == 0 && p._24 == 0 && p._34 == 0 && p._44 == 1;
            d->fogFromW = !state.vertexShader && !pretransformed && !affine;
        } else {
            d->fog = FogWork::kVertex;
        }
    }

    // Slots 0 to 3 are the diffuse colour. With specular, vertex fog, a 2D texture and then a
    // cube, specular starts at 4, fog is 8, the coordinates start at 9 and 11, and the count is
    // 14.
    int next = 4;
    if (readsSpecular) {
        d->specularVarying = next;
        next += 4;
    }
    if (d->fog == FogWork::kVertex) d->fogVarying = next++;
    for (int s = 0; s < stageCount; ++s) {
        if (d->stages[s].sampler.texture) {
            d->stages[s].coordVarying = next;
            next += CoordinatesOf(d->stages[s].sampler.type);
        }
    }
    d->varyingCount = next;
    // Only the leading colours are flat; fog and coordinates are still interpolated.
    d->flatVaryings = d->flat ? (d->specularVarying >= 0 ? 8 : 4) : 0;

    Classify(*d);

    // A pixel program replaces the texture stages, the specular sum and fog.
    if (state.pixelShader) {
        // Drops the references the stage loop took, before SetProgram takes those the program
        // needs. The stages keep their raw pointers, so stageCount must be 0 from here on.
        for (auto& t : d->textures) t.reset();
        d->stageCount = 0;
        d->combiner = Combiner::kGeneral;
        d->specularAdd = false;
        d->specularVarying = d->fogVarying = -1;
        d->fog = FogWork::kNone;
        SetProgram(state, *d);
    }
    // The vertex samplers a vs_3_0 program reads, which always name their level.
    if (state.vertexShader && WritesOutputRegisters(*state.vertexShader)) {
        // Has to follow the reset of textures above, which would otherwise drop these references.
        for (int s = 0; s < 4; ++s) {
            d->vertexSamplers[s] = SamplerOf(state, kVertexSamplerBase + s, *d);
            d->vertexSamplers[s].needsLod = true;
        }
    }

    if (rs[D3DRS_ALPHATESTENABLE]) {
        d->alphaTest = true;
        d->alphaFunc = rs[D3DRS_ALPHAFUNC];
        // The reference has eight bits, so 0x180 tests as 0x80.
        d->alphaRef = rs[D3DRS_ALPHAREF] & 0xFF;
    }

    DepthLayout layout = depth ? DepthLayoutOf(depth->format) : DepthLayout{};
    // Depth writes are decided inside this test, so turning ZENABLE off stops them whatever
    // ZWRITEENABLE says.
    if (layout.bytes && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
        d->depthTest = true;
        d->depthWrite = rs[D3DRS_ZWRITEENABLE] != FALSE;
        d->depthFunc = rs[D3DRS_ZFUNC];
    }
    d->depthBias = FloatOf(rs[D3DRS_DEPTHBIAS]);
    d->slopeBias = FloatOf(rs[D3DRS_SLOPESCALEDEPTHBIAS]);

    if (layout.stencilBits && rs[D3DRS_STENCILENABLE]) {
        d->stencil = true;
        d->twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
        d->stencilFace[0] = {rs[D3DRS_STENCILFUNC], rs[D3DRS_STENCILFAIL], rs[D3DRS_STENCILZFAIL],
                             rs[D3DRS_STENCILPASS]};
        // One-sided stencil copies the first face, so either winding finds valid settings.
        d->stencilFace[1] = d->twoSided ? StencilFace{rs[D3DRS_CCW_STENCILFUNC], rs[D3DRS_CCW_STENCILFAIL],
                                                      rs[D3DRS_CCW_STENCILZFAIL], rs[D3DRS_CCW_STENCILPASS]}
                                        : d->stencilFace[0];
        d->stencilRef = rs[D3DRS_STENCILREF];
        d->stencilMask = rs[D3DRS_STENCILMASK];
        d->stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
    }

    if (rs[D3DRS_ALPHABLENDENABLE]) {
        d->blend = true;
        d->srcBlend = rs[D3DRS_SRCBLEND];
        d->dstBlend = rs[D3DRS_DESTBLEND];
        d->blendOp = rs[D3DRS_BLENDOP];
        d->separateAlpha = rs[D3DRS_SEPARATEALPHABLENDENABLE] != FALSE;
        // Without separate alpha the colour settings are copied, so the alpha fields can be used
        // without checking separateAlpha.
        d->srcBlendAlpha = d->separateAlpha ? rs[D3DRS_SRCBLENDALPHA] : d->srcBlend;
        d->dstBlendAlpha = d->separateAlpha ? rs[D3DRS_DESTBLENDALPHA] : d->dstBlend;
        d->blendOpAlpha = d->separateAlpha ? rs[D3DRS_BLENDOPALPHA] : d->blendOp;
        d->blendFactor = ColorFromArgb(rs[D3DRS_BLENDFACTOR]);
    }
    d->colorWriteMask = color && IsColorTargetFormat(color->format) ? rs[D3DRS_COLORWRITEENABLE] & 0xF : 0;
    if (color && IsColorTargetFormat(color->format)) {
        d->srgbWrite = rs[D3DRS_SRGBWRITEENABLE] != FALSE && d->colorWriteMask != 0;
        d->colorFormat = color->format;
        d->colorBytes = BytesPerPixel(color->format);
        d->opaque = color->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    }
    d->depthMax = layout.bytes ? layout.DepthMax() : 0;
    d->depthScale = float(d->depthMax);

    // A depth-only draw takes its samples from the depth surface.
    SetSamples(state, color ? color : depth, *d);

    // All fields the key depends on must be final here, since the span functions and shape follow
    // from the key; a later change would leave them chosen for the old state.
    d->key = MakeSpanKey(*d, color, depth);
    d->span = ChooseSpan(d->key);
    d->narrowSpan = ChooseNarrowSpan(d->key, d->narrowPixels);
    d->shape = ShapeOf(d->key);
    return d;
}

}  // namespace umbra::d3d9
