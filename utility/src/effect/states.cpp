// The state assignments a pass may make: render states, texture stage states
// and sampler states by their effect-file names, and the names of their values
// (TRUE/FALSE, CCW, SRCALPHA, ...). Names compare without regard to case;
// float states take their value bit-cast into the DWORD the device stores.
#include "effect/hlsl.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace umbra::fx {

namespace {

using Names = std::pair<const char*, DWORD>;

// Each value table ends in a row with a null name. FindName has no other way to find the end, so a
// new row goes before that one. This table also serves StateValue as a second lookup for states
// whose own table lacks TRUE and FALSE.
const Names kBool[] = {{"TRUE", 1}, {"FALSE", 0}, {nullptr, 0}};
// ZEnable takes a third value besides on and off, so it has a table of its own and counts as an
// Enum state. TRUE and FALSE are listed here too and are found before the fallback to kBool.
const Names kZBuffer[] = {{"TRUE", D3DZB_TRUE}, {"FALSE", D3DZB_FALSE}, {"USEW", D3DZB_USEW}, {nullptr, 0}};
// A name has meaning only within its table: POINT appears here, in kLightTypes and in kFilter,
// each time with the constant of a different Direct3D enumeration.
const Names kFill[] = {
    {"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}, {nullptr, 0}};
const Names kShade[] = {
    {"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}, {"PHONG", D3DSHADE_PHONG}, {nullptr, 0}};
// NONE is 1 here but 0 in kFog and kFilter, which is why a state must be looked up in its own
// table and not in one merged list.
const Names kCull[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}, {nullptr, 0}};
// Shared by the source and destination factors, for colour and for separate alpha. The spelling is
// that of the D3DBLEND_ constants without the prefix, so both SRCALPHA and D3DBLEND_SRCALPHA match
// one row.
const Names kBlend[] = {{"ZERO", D3DBLEND_ZERO},
                        {"ONE", D3DBLEND_ONE},
                        {"SRCCOLOR", D3DBLEND_SRCCOLOR},
                        {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
                        {"SRCALPHA", D3DBLEND_SRCALPHA},
                        {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
                        {"DESTALPHA", D3DBLEND_DESTALPHA},
                        {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
                        {"DESTCOLOR", D3DBLEND_DESTCOLOR},
                        {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
                        {"SRCALPHASAT", D3DBLEND_SRCALPHASAT},
                        {"BOTHSRCALPHA", D3DBLEND_BOTHSRCALPHA},
                        {"BOTHINVSRCALPHA", D3DBLEND_BOTHINVSRCALPHA},
                        {"BLENDFACTOR", D3DBLEND_BLENDFACTOR},
                        {"INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR},
                        {nullptr, 0}};
const Names kBlendOp[] = {
    {"ADD", D3DBLENDOP_ADD}, {"SUBTRACT", D3DBLENDOP_SUBTRACT}, {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
    {"MIN", D3DBLENDOP_MIN}, {"MAX", D3DBLENDOP_MAX},           {nullptr, 0}};
// One table serves the depth, alpha and both stencil tests, since Direct3D uses the same
// comparison enumeration for them.
const Names kCmp[] = {{"NEVER", D3DCMP_NEVER},
                      {"LESS", D3DCMP_LESS},
                      {"EQUAL", D3DCMP_EQUAL},
                      {"LESSEQUAL", D3DCMP_LESSEQUAL},
                      {"GREATER", D3DCMP_GREATER},
                      {"NOTEQUAL", D3DCMP_NOTEQUAL},
                      {"GREATEREQUAL", D3DCMP_GREATEREQUAL},
                      {"ALWAYS", D3DCMP_ALWAYS},
                      {nullptr, 0}};
// Used for the front-face states and their CCW_ counterparts. ZERO is 2 here, while the ZERO of
// kBlend is 1.
const Names kStencilOp[] = {
    {"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},       {"REPLACE", D3DSTENCILOP_REPLACE},
    {"INCRSAT", D3DSTENCILOP_INCRSAT}, {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
    {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR},       {nullptr, 0}};
const Names kFog[] = {
    {"NONE", D3DFOG_NONE}, {"EXP", D3DFOG_EXP}, {"EXP2", D3DFOG_EXP2}, {"LINEAR", D3DFOG_LINEAR}, {nullptr, 0}};
const Names kMaterialSource[] = {
    {"MATERIAL", D3DMCS_MATERIAL}, {"COLOR1", D3DMCS_COLOR1}, {"COLOR2", D3DMCS_COLOR2}, {nullptr, 0}};
// These are separate bits (red 1, green 2, blue 4, alpha 8), not alternatives. StateValue
// recognises a state that accepts '|' by comparing its table pointer with this array, so a copy of
// the table under another name would lose that ability.
const Names kColorWrite[] = {{"RED", D3DCOLORWRITEENABLE_RED},
                             {"GREEN", D3DCOLORWRITEENABLE_GREEN},
                             {"BLUE", D3DCOLORWRITEENABLE_BLUE},
                             {"ALPHA", D3DCOLORWRITEENABLE_ALPHA},
                             {nullptr, 0}};
// Some names contain an underscore themselves, such as MODULATEALPHA_ADDCOLOR. They still match
// with the prefix on, because FindName cuts only at the first underscore. ADD is 7 here and 1 in
// kBlendOp.
const Names kTextureOp[] = {{"DISABLE", D3DTOP_DISABLE},
                            {"SELECTARG1", D3DTOP_SELECTARG1},
                            {"SELECTARG2", D3DTOP_SELECTARG2},
                            {"MODULATE", D3DTOP_MODULATE},
                            {"MODULATE2X", D3DTOP_MODULATE2X},
                            {"MODULATE4X", D3DTOP_MODULATE4X},
                            {"ADD", D3DTOP_ADD},
                            {"ADDSIGNED", D3DTOP_ADDSIGNED},
                            {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X},
                            {"SUBTRACT", D3DTOP_SUBTRACT},
                            {"ADDSMOOTH", D3DTOP_ADDSMOOTH},
                            {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA},
                            {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA},
                            {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA},
                            {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM},
                            {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA},
                            {"PREMODULATE", D3DTOP_PREMODULATE},
                            {"MODULATEALPHA_ADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR},
                            {"MODULATECOLOR_ADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA},
                            {"MODULATEINVALPHA_ADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
                            {"MODULATEINVCOLOR_ADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
                            {"BUMPENVMAP", D3DTOP_BUMPENVMAP},
                            {"BUMPENVMAPLUMINANCE", D3DTOP_BUMPENVMAPLUMINANCE},
                            {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3},
                            {"MULTIPLYADD", D3DTOP_MULTIPLYADD},
                            {"LERP", D3DTOP_LERP},
                            {nullptr, 0}};
// ResultArg shares this table with the colour and alpha arguments, as Direct3D names the
// destination register with the same D3DTA_ constants.
const Names kTextureArg[] = {
    {"DIFFUSE", D3DTA_DIFFUSE},   {"CURRENT", D3DTA_CURRENT}, {"TEXTURE", D3DTA_TEXTURE},   {"TFACTOR", D3DTA_TFACTOR},
    {"SPECULAR", D3DTA_SPECULAR}, {"TEMP", D3DTA_TEMP},       {"CONSTANT", D3DTA_CONSTANT}, {nullptr, 0}};
const Names kLightTypes[] = {
    {"POINT", D3DLIGHT_POINT}, {"SPOT", D3DLIGHT_SPOT}, {"DIRECTIONAL", D3DLIGHT_DIRECTIONAL}, {nullptr, 0}};
// One table covers magnification, minification and mip filters. It doesn't check that a filter
// suits the state it is given to: each name is accepted for all three.
const Names kFilter[] = {{"NONE", D3DTEXF_NONE},
                         {"POINT", D3DTEXF_POINT},
                         {"LINEAR", D3DTEXF_LINEAR},
                         {"ANISOTROPIC", D3DTEXF_ANISOTROPIC},
                         {"PYRAMIDALQUAD", D3DTEXF_PYRAMIDALQUAD},
                         {"GAUSSIANQUAD", D3DTEXF_GAUSSIANQUAD},
                         {nullptr, 0}};
const Names kAddress[] = {
    {"WRAP", D3DTADDRESS_WRAP},     {"MIRROR", D3DTADDRESS_MIRROR},         {"CLAMP", D3DTADDRESS_CLAMP},
    {"BORDER", D3DTADDRESS_BORDER}, {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}, {nullptr, 0}};

// Ties an effect-file name to the description that FindState hands out. The name stays private to
// the lookup, as callers receive only the info part.
struct Entry {
    const char* name;
    // The rows fill this in order: the kind of state, its number within that kind, how its value
    // is read, the highest index it may carry, and its table of value names or null.
    StateInfo info;
};

// One-letter forms of the kinds that fill many rows of kStates. Kinds with only a few rows, such
// as Transform and LightEnable, are written out there.
constexpr auto R = StateKind::Render;
constexpr auto T = StateKind::TextureStage;
constexpr auto S = StateKind::Sampler;
constexpr auto M = StateKind::Material;
constexpr auto L = StateKind::Light;
constexpr DWORD kLights = 255;  // the highest light index an effect may name
using V = StateInfo::Value;

// FindState takes the first row whose name matches, so names must differ by more than case. The
// index limit is inclusive: 0 for a state that has one instance, 7 for eight texture stages, 15
// for sixteen samplers. The value type decides the encoding in StateValue: DepthBias must be Float
// to keep its bit pattern, while StencilRef must be Dword to be converted to an integer. The 256
// of WorldTransform is the Direct3D number of world matrix 0, and its limit of 255 covers the 256
// world matrices.
const Entry kStates[] = {
    {"ZEnable", {R, D3DRS_ZENABLE, V::Enum, 0, kZBuffer}},
    {"FillMode", {R, D3DRS_FILLMODE, V::Enum, 0, kFill}},
    {"ShadeMode", {R, D3DRS_SHADEMODE, V::Enum, 0, kShade}},
    {"ZWriteEnable", {R, D3DRS_ZWRITEENABLE, V::Bool, 0, kBool}},
    {"AlphaTestEnable", {R, D3DRS_ALPHATESTENABLE, V::Bool, 0, kBool}},
    {"LastPixel", {R, D3DRS_LASTPIXEL, V::Bool, 0, kBool}},
    {"SrcBlend", {R, D3DRS_SRCBLEND, V::Enum, 0, kBlend}},
    {"DestBlend", {R, D3DRS_DESTBLEND, V::Enum, 0, kBlend}},
    {"CullMode", {R, D3DRS_CULLMODE, V::Enum, 0, kCull}},
    {"ZFunc", {R, D3DRS_ZFUNC, V::Enum, 0, kCmp}},
    {"AlphaRef", {R, D3DRS_ALPHAREF, V::Dword, 0, nullptr}},
    {"AlphaFunc", {R, D3DRS_ALPHAFUNC, V::Enum, 0, kCmp}},
    {"DitherEnable", {R, D3DRS_DITHERENABLE, V::Bool, 0, kBool}},
    {"AlphaBlendEnable", {R, D3DRS_ALPHABLENDENABLE, V::Bool, 0, kBool}},
    {"FogEnable", {R, D3DRS_FOGENABLE, V::Bool, 0, kBool}},
    {"SpecularEnable", {R, D3DRS_SPECULARENABLE, V::Bool, 0, kBool}},
    {"FogColor", {R, D3DRS_FOGCOLOR, V::Color, 0, nullptr}},
    {"FogTableMode", {R, D3DRS_FOGTABLEMODE, V::Enum, 0, kFog}},
    {"FogStart", {R, D3DRS_FOGSTART, V::Float, 0, nullptr}},
    {"FogEnd", {R, D3DRS_FOGEND, V::Float, 0, nullptr}},
    {"FogDensity", {R, D3DRS_FOGDENSITY, V::Float, 0, nullptr}},
    {"RangeFogEnable", {R, D3DRS_RANGEFOGENABLE, V::Bool, 0, kBool}},
    {"StencilEnable", {R, D3DRS_STENCILENABLE, V::Bool, 0, kBool}},
    {"StencilFail", {R, D3DRS_STENCILFAIL, V::Enum, 0, kStencilOp}},
    {"StencilZFail", {R, D3DRS_STENCILZFAIL, V::Enum, 0, kStencilOp}},
    {"StencilPass", {R, D3DRS_STENCILPASS, V::Enum, 0, kStencilOp}},
    {"StencilFunc", {R, D3DRS_STENCILFUNC, V::Enum, 0, kCmp}},
    {"StencilRef", {R, D3DRS_STENCILREF, V::Dword, 0, nullptr}},
    {"StencilMask", {R, D3DRS_STENCILMASK, V::Dword, 0, nullptr}},
    {"StencilWriteMask", {R, D3DRS_STENCILWRITEMASK, V::Dword, 0, nullptr}},
    {"TextureFactor", {R, D3DRS_TEXTUREFACTOR, V::Color, 0, nullptr}},
    {"Wrap0", {R, D3DRS_WRAP0, V::Dword, 0, nullptr}},
    {"Wrap1", {R, D3DRS_WRAP1, V::Dword, 0, nullptr}},
    {"Wrap2", {R, D3DRS_WRAP2, V::Dword, 0, nullptr}},
    {"Wrap3", {R, D3DRS_WRAP3, V::Dword, 0, nullptr}},
    {"Clipping", {R, D3DRS_CLIPPING, V::Bool, 0, kBool}},
    {"Lighting", {R, D3DRS_LIGHTING, V::Bool, 0, kBool}},
    {"Ambient", {R, D3DRS_AMBIENT, V::Color, 0, nullptr}},
    {"FogVertexMode", {R, D3DRS_FOGVERTEXMODE, V::Enum, 0, kFog}},
    {"ColorVertex", {R, D3DRS_COLORVERTEX, V::Bool, 0, kBool}},
    {"LocalViewer", {R, D3DRS_LOCALVIEWER, V::Bool, 0, kBool}},
    {"NormalizeNormals", {R, D3DRS_NORMALIZENORMALS, V::Bool, 0, kBool}},
    {"DiffuseMaterialSource", {R, D3DRS_DIFFUSEMATERIALSOURCE, V::Enum, 0, kMaterialSource}},
    {"SpecularMaterialSource", {R, D3DRS_SPECULARMATERIALSOURCE, V::Enum, 0, kMaterialSource}},
    {"AmbientMaterialSource", {R, D3DRS_AMBIENTMATERIALSOURCE, V::Enum, 0, kMaterialSource}},
    {"EmissiveMaterialSource", {R, D3DRS_EMISSIVEMATERIALSOURCE, V::Enum, 0, kMaterialSource}},
    {"VertexBlend", {R, D3DRS_VERTEXBLEND, V::Dword, 0, nullptr}},
    {"ClipPlaneEnable", {R, D3DRS_CLIPPLANEENABLE, V::Dword, 0, nullptr}},
    {"PointSize", {R, D3DRS_POINTSIZE, V::Float, 0, nullptr}},
    {"PointSize_Min", {R, D3DRS_POINTSIZE_MIN, V::Float, 0, nullptr}},
    {"PointSize_Max", {R, D3DRS_POINTSIZE_MAX, V::Float, 0, nullptr}},
    {"PointSpriteEnable", {R, D3DRS_POINTSPRITEENABLE, V::Bool, 0, kBool}},
    {"PointScaleEnable", {R, D3DRS_POINTSCALEENABLE, V::Bool, 0, kBool}},
    {"PointScale_A", {R, D3DRS_POINTSCALE_A, V::Float, 0, nullptr}},
    {"PointScale_B", {R, D3DRS_POINTSCALE_B, V::Float, 0, nullptr}},
    {"PointScale_C", {R, D3DRS_POINTSCALE_C, V::Float, 0, nullptr}},
    {"MultiSampleAntialias", {R, D3DRS_MULTISAMPLEANTIALIAS, V::Bool, 0, kBool}},
    {"MultiSampleMask", {R, D3DRS_MULTISAMPLEMASK, V::Dword, 0, nullptr}},
    {"IndexedVertexBlendEnable", {R, D3DRS_INDEXEDVERTEXBLENDENABLE, V::Bool, 0, kBool}},
    {"ColorWriteEnable", {R, D3DRS_COLORWRITEENABLE, V::Enum, 0, kColorWrite}},
    {"TweenFactor", {R, D3DRS_TWEENFACTOR, V::Float, 0, nullptr}},
    {"BlendOp", {R, D3DRS_BLENDOP, V::Enum, 0, kBlendOp}},
    {"ScissorTestEnable", {R, D3DRS_SCISSORTESTENABLE, V::Bool, 0, kBool}},
    {"SlopeScaleDepthBias", {R, D3DRS_SLOPESCALEDEPTHBIAS, V::Float, 0, nullptr}},
    {"AntialiasedLineEnable", {R, D3DRS_ANTIALIASEDLINEENABLE, V::Bool, 0, kBool}},
    {"TwoSidedStencilMode", {R, D3DRS_TWOSIDEDSTENCILMODE, V::Bool, 0, kBool}},
    {"CCW_StencilFail", {R, D3DRS_CCW_STENCILFAIL, V::Enum, 0, kStencilOp}},
    {"CCW_StencilZFail", {R, D3DRS_CCW_STENCILZFAIL, V::Enum, 0, kStencilOp}},
    {"CCW_StencilPass", {R, D3DRS_CCW_STENCILPASS, V::Enum, 0, kStencilOp}},
    {"CCW_StencilFunc", {R, D3DRS_CCW_STENCILFUNC, V::Enum, 0, kCmp}},
    {"ColorWriteEnable1", {R, D3DRS_COLORWRITEENABLE1, V::Enum, 0, kColorWrite}},
    {"ColorWriteEnable2", {R, D3DRS_COLORWRITEENABLE2, V::Enum, 0, kColorWrite}},
    {"ColorWriteEnable3", {R, D3DRS_COLORWRITEENABLE3, V::Enum, 0, kColorWrite}},
    {"BlendFactor", {R, D3DRS_BLENDFACTOR, V::Color, 0, nullptr}},
    {"SRGBWriteEnable", {R, D3DRS_SRGBWRITEENABLE, V::Bool, 0, kBool}},
    {"DepthBias", {R, D3DRS_DEPTHBIAS, V::Float, 0, nullptr}},
    {"SeparateAlphaBlendEnable", {R, D3DRS_SEPARATEALPHABLENDENABLE, V::Bool, 0, kBool}},
    {"SrcBlendAlpha", {R, D3DRS_SRCBLENDALPHA, V::Enum, 0, kBlend}},
    {"DestBlendAlpha", {R, D3DRS_DESTBLENDALPHA, V::Enum, 0, kBlend}},
    {"BlendOpAlpha", {R, D3DRS_BLENDOPALPHA, V::Enum, 0, kBlendOp}},

    {"ColorOp", {T, D3DTSS_COLOROP, V::Enum, 7, kTextureOp}},
    {"ColorArg0", {T, D3DTSS_COLORARG0, V::Enum, 7, kTextureArg}},
    {"ColorArg1", {T, D3DTSS_COLORARG1, V::Enum, 7, kTextureArg}},
    {"ColorArg2", {T, D3DTSS_COLORARG2, V::Enum, 7, kTextureArg}},
    {"AlphaOp", {T, D3DTSS_ALPHAOP, V::Enum, 7, kTextureOp}},
    {"AlphaArg0", {T, D3DTSS_ALPHAARG0, V::Enum, 7, kTextureArg}},
    {"AlphaArg1", {T, D3DTSS_ALPHAARG1, V::Enum, 7, kTextureArg}},
    {"AlphaArg2", {T, D3DTSS_ALPHAARG2, V::Enum, 7, kTextureArg}},
    {"ResultArg", {T, D3DTSS_RESULTARG, V::Enum, 7, kTextureArg}},
    {"BumpEnvMat00", {T, D3DTSS_BUMPENVMAT00, V::Float, 7, nullptr}},
    {"BumpEnvMat01", {T, D3DTSS_BUMPENVMAT01, V::Float, 7, nullptr}},
    {"BumpEnvMat10", {T, D3DTSS_BUMPENVMAT10, V::Float, 7, nullptr}},
    {"BumpEnvMat11", {T, D3DTSS_BUMPENVMAT11, V::Float, 7, nullptr}},
    {"BumpEnvLScale", {T, D3DTSS_BUMPENVLSCALE, V::Float, 7, nullptr}},
    {"BumpEnvLOffset", {T, D3DTSS_BUMPENVLOFFSET, V::Float, 7, nullptr}},
    {"TexCoordIndex", {T, D3DTSS_TEXCOORDINDEX, V::Dword, 7, nullptr}},
    {"TextureTransformFlags", {T, D3DTSS_TEXTURETRANSFORMFLAGS, V::Dword, 7, nullptr}},

    {"AddressU", {S, D3DSAMP_ADDRESSU, V::Enum, 15, kAddress}},
    {"AddressV", {S, D3DSAMP_ADDRESSV, V::Enum, 15, kAddress}},
    {"AddressW", {S, D3DSAMP_ADDRESSW, V::Enum, 15, kAddress}},
    {"BorderColor", {S, D3DSAMP_BORDERCOLOR, V::Color, 15, nullptr}},
    {"MagFilter", {S, D3DSAMP_MAGFILTER, V::Enum, 15, kFilter}},
    {"MinFilter", {S, D3DSAMP_MINFILTER, V::Enum, 15, kFilter}},
    {"MipFilter", {S, D3DSAMP_MIPFILTER, V::Enum, 15, kFilter}},
    {"MipMapLodBias", {S, D3DSAMP_MIPMAPLODBIAS, V::Float, 15, nullptr}},
    {"MaxMipLevel", {S, D3DSAMP_MAXMIPLEVEL, V::Dword, 15, nullptr}},
    {"MaxAnisotropy", {S, D3DSAMP_MAXANISOTROPY, V::Dword, 15, nullptr}},
    {"SRGBTexture", {S, D3DSAMP_SRGBTEXTURE, V::Bool, 15, kBool}},

    {"Texture", {StateKind::Texture, 0, V::Object, 15, nullptr}},
    {"WorldTransform", {StateKind::Transform, 256, V::Object, 255, nullptr}},
    {"ViewTransform", {StateKind::Transform, D3DTS_VIEW, V::Object, 0, nullptr}},
    {"ProjectionTransform", {StateKind::Transform, D3DTS_PROJECTION, V::Object, 0, nullptr}},
    {"TextureTransform", {StateKind::Transform, D3DTS_TEXTURE0, V::Object, 7, nullptr}},

    {"MaterialDiffuse", {M, kMaterialDiffuse, V::Vector, 0, nullptr}},
    {"MaterialAmbient", {M, kMaterialAmbient, V::Vector, 0, nullptr}},
    {"MaterialSpecular", {M, kMaterialSpecular, V::Vector, 0, nullptr}},
    {"MaterialEmissive", {M, kMaterialEmissive, V::Vector, 0, nullptr}},
    {"MaterialPower", {M, kMaterialPower, V::Float, 0, nullptr}},

    {"LightType", {L, kLightType, V::Enum, kLights, kLightTypes}},
    {"LightDiffuse", {L, kLightDiffuse, V::Vector, kLights, nullptr}},
    {"LightSpecular", {L, kLightSpecular, V::Vector, kLights, nullptr}},
    {"LightAmbient", {L, kLightAmbient, V::Vector, kLights, nullptr}},
    {"LightPosition", {L, kLightPosition, V::Vector, kLights, nullptr}},
    {"LightDirection", {L, kLightDirection, V::Vector, kLights, nullptr}},
    {"LightRange", {L, kLightRange, V::Float, kLights, nullptr}},
    {"LightFalloff", {L, kLightFalloff, V::Float, kLights, nullptr}},
    {"LightAttenuation0", {L, kLightAttenuation0, V::Float, kLights, nullptr}},
    {"LightAttenuation1", {L, kLightAttenuation1, V::Float, kLights, nullptr}},
    {"LightAttenuation2", {L, kLightAttenuation2, V::Float, kLights, nullptr}},
    {"LightTheta", {L, kLightTheta, V::Float, kLights, nullptr}},
    {"LightPhi", {L, kLightPhi, V::Float, kLights, nullptr}},
    {"LightEnable", {StateKind::LightEnable, 0, V::Bool, kLights, kBool}},
};

// A value name, with or without its D3D prefix ("CCW", "D3DCULL_CCW").
std::optional<DWORD> FindName(const Names* names, const std::string& name) {
    // The first underscore ends the enumeration's prefix. Searching from the back would cut
    // D3DTOP_MODULATEALPHA_ADDCOLOR down to ADDCOLOR, which is in no table.
    size_t underscore = name.find('_');
    // Both conditions are needed. Without the D3D test, a bare MODULATEALPHA_ADDCOLOR would lose
    // its first half; without the underscore test, npos + 1 would wrap to 0. The part that is cut
    // off isn't compared with anything, so the table alone decides the number.
    std::string bare =
        name.compare(0, 3, "D3D") == 0 && underscore != std::string::npos ? name.substr(underscore + 1) : name;
    // States with plain numeric values pass a null table, for which the loop ends at once. The
    // name is tried as written and without its prefix; for an unprefixed name the two are equal.
    for (const Names* n = names; n && n->first; ++n)
        if (strcasecmp(n->first, name.c_str()) == 0 || strcasecmp(n->first, bare.c_str()) == 0) return n->second;
    // An empty result is kept apart from 0, because 0 is a real value for names such as FALSE and
    // the NONE of kFog.
    return std::nullopt;
}

}  // namespace

// Scans the table from the top and returns the address of the row's own data, which is static: it
// stays valid for the whole run and must not be freed.
const StateInfo* FindState(const std::string& name) {
    for (const Entry& e : kStates)
        if (strcasecmp(e.name, name.c_str()) == 0) return &e.info;
    // Null means the name is no known state. A caller has to test for it before calling
    // StateValue, which takes the state by reference.
    return nullptr;
}

// Tries the readings of a value in a fixed order: a name from the state's table, a mask joined
// with '|', then a constant expression encoded by the state's value type. It gives an empty result
// when none of them leads to a single DWORD, for example when a Vector state such as
// MaterialDiffuse is assigned four components.
std::optional<DWORD> StateValue(const StateInfo& state, const Expr& value) {
    // Value names go first, so on CullMode the word CCW means D3DCULL_CCW even if the effect
    // declares a variable of that name.
    if (value.kind == Expr::Kind::Name) {
        // Names of the state's values, or a constant of the effect.
        if (auto n = FindName(state.names, value.op)) return n;
        // For Bool states the first lookup has already covered these names; this step matters for
        // Enum states. ColorWriteEnable = FALSE, for instance, gives a mask of 0. Float, Dword and
        // Color states are left out, so TRUE isn't read as a value name for them.
        if (state.value == StateInfo::Value::Bool || state.value == StateInfo::Value::Enum) {
            if (auto n = FindName(kBool, value.op)) return n;
        }
        // A name that isn't bound to a variable has nothing left to evaluate. One that is bound
        // goes on to EvaluateConstant below, like other expressions.
        if (!value.var) return std::nullopt;
    }
    // Colour-write masks combine names with '|'.
    if (value.kind == Expr::Kind::Binary && value.op == "|" && state.names == kColorWrite) {
        // Each side goes through this whole function again, so chains and prefixed names work: RED
        // | GREEN | BLUE becomes 1 | 2 | 4 = 7, however the parser nested it.
        auto a = StateValue(state, *value.args[0]);
        auto b = StateValue(state, *value.args[1]);
        // Both sides must resolve. Accepting one alone would silently write fewer channels than
        // the effect names.
        if (a && b) return *a | *b;
        return std::nullopt;
    }
    // The result holds one float per component, or nothing if the expression can't be reduced to
    // constants. Its size separates colours from single numbers in the steps below.
    std::optional<std::vector<float>> k = EvaluateConstant(value);
    // A Color state with one component skips this block and is taken further down as an already
    // packed DWORD. With two components it fits neither form and is refused.
    if (k && state.value == StateInfo::Value::Color && (k->size() == 3 || k->size() == 4)) {
        // A colour of three components is made opaque.
        if (k->size() == 3) k->push_back(1.f);
        // float3(1, 0.5, 0) arrives here as 1, 0.5, 0, 1 and packs to 0xFFFF7F00.
        return ColorFromFloats(*k);
    }
    // From here on exactly one component is required, which also makes the read of element 0
    // valid.
    if (!k || k->size() != 1) return std::nullopt;
    float f = (*k)[0];
    // The device takes every state as a DWORD, and for these states it reads those bits back as a
    // float. A FogEnd of 1.0 must therefore be stored as 0x3F800000, not as 1.
    if (state.value == StateInfo::Value::Float) {
        DWORD bits;
        // Copying the bytes keeps the bit pattern; a cast of the value would round it to an
        // integer, and reading it through a DWORD pointer would break the aliasing rules.
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }
    // The range runs from the lowest signed to the highest unsigned 32-bit value, since a float
    // outside it has no defined conversion. The condition is written as a negated "inside" test so
    // that NaN, which fails both comparisons, is refused too.
    if (!(f >= -2147483648.f && f < 4294967296.f)) return std::nullopt;
    // A negative number goes through int32_t first, because converting it straight to an unsigned
    // type is undefined. So -1 becomes 0xFFFFFFFF. Fractions are cut towards zero: 2.9 gives 2.
    return f < 0 ? static_cast<DWORD>(static_cast<int32_t>(f)) : static_cast<DWORD>(f);
}

// Takes red, green, blue, alpha in that order and packs them as a D3DCOLOR, with alpha in the top
// byte. Components past the fourth are ignored.
DWORD ColorFromFloats(std::span<const float> rgba) {
    // A missing channel counts as 1, so an empty span gives opaque white, 0xFFFFFFFF. Clamping has
    // to come before the packing, which keeps just the low byte of each scaled channel: 2.0 would
    // become 510 and end up as 254 instead of 255.
    auto channel = [&](size_t i) { return i < rgba.size() ? std::clamp(rgba[i], 0.f, 1.f) : 1.f; };
    // The macro multiplies by 255 and drops the fraction, so 0.5 becomes 127 (0x7F), not 128.
    return D3DCOLOR_COLORVALUE(channel(0), channel(1), channel(2), channel(3));
}

}  // namespace umbra::fx
