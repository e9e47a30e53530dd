// Geometry stages of a draw: vertices are processed once each, primitives
// are assembled, clipped in homogeneous space (0 <= z <= w, w > 0, a guard
// band in x and y that keeps screen positions inside the fixed-point range,
// and the enabled user clip planes), mapped to the viewport, culled on their
// screen winding (clockwise is front) and set up as edge functions and
// attribute planes.
#include "geometry.h"

#include "draw_context.h"
#include "vertex_input.h"
#include "vertex_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace umbra::d3d9 {

namespace {

// Screen positions stay within ±kGuardBand·(viewport size) of the viewport.
constexpr float kGuardBand = 16.0f;
constexpr float kMinW = 1.0e-6f;

struct ClipVertex {
    float clip[4];    // homogeneous position used for clipping
    float screen[3];  // x, y in pixels, depth
    float q;          // 1/w
    unsigned code;    // the clip planes it is outside (of a processed vertex only)
    float v[kMaxVaryings];
};

struct Viewport : ScreenMapping {
    using ScreenMapping::ScreenMapping;
    int px0, py0, px1, py1;  // pixel rectangle that may be written
};

constexpr int kUserPlanes = 6;

// The inverse of a 4 x 4 matrix by cofactors; false when it is singular.
bool Invert(const D3DMATRIX& in, double out[4][4]) {
    double m[4][4], inv[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = in.m[i][j];
    auto minor3 = [&](int skipRow, int skipCol) {
        double a[3][3];
        for (int i = 0, r = 0; i < 4; ++i) {
            if (i == skipRow) continue;
            for (int j = 0, c = 0; j < 4; ++j)
                if (j != skipCol) a[r][c++] = m[i][j];
            ++r;
        }
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double det = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            inv[j][i] = ((i + j) & 1 ? -1 : 1) * minor3(i, j);  // the adjugate, transposed cofactors
            if (i == 0) det += m[0][j] * inv[j][0];
        }
    if (det == 0 || !std::isfinite(det)) return false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = inv[i][j] / det;
    return true;
}

D3DMATRIX Product(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

class Setup {
public:
    Setup(const PipelineState& state, const DrawContext& draw, const Viewport& vp, bool pretransformed)
        : draw_(&draw), vp_(vp), pretransformed_(pretransformed) {
        const DWORD* rs = state.renderState;
        cull_ = rs[D3DRS_CULLMODE];
        wireframe_ = rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME;
        points_ = rs[D3DRS_FILLMODE] == D3DFILL_POINT;
        clipZ_ = !pretransformed;
        // User clip planes keep A·x + B·y + C·z + D·w >= 0: in world space for
        // fixed-function vertices (taken to clip space through the inverse of
        // view · projection), in clip space for a vertex program's output;
        // screen positions are not clipped by them.
        const DWORD enabled = rs[D3DRS_CLIPPING] && !pretransformed ? rs[D3DRS_CLIPPLANEENABLE] : 0;
        double toClip[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        if ((enabled & ((1u << kUserPlanes) - 1)) && !state.vertexShader &&
            !Invert(Product(state.view, state.projection), toClip))
            std::memset(toClip, 0, sizeof toClip);  // a singular projection: the planes keep everything
        for (int k = 0; k < kUserPlanes; ++k) {
            if (!(enabled & (1u << k))) continue;
            const float* p = state.clipPlanes[k];
            float* u = userPlanes_[userPlaneCount_++];
            for (int i = 0; i < 4; ++i)
                u[i] = float(toClip[i][0] * p[0] + toClip[i][1] * p[1] + toClip[i][2] * p[2] + toClip[i][3] * p[3]);
            if (std::all_of(u, u + 4, [](float c) { return c == 0; })) u[3] = 1;
        }
        std::memcpy(&pointMin_, &rs[D3DRS_POINTSIZE_MIN], 4);
        std::memcpy(&pointSize_, &rs[D3DRS_POINTSIZE], 4);
        std::memcpy(&pointMax_, &rs[D3DRS_POINTSIZE_MAX], 4);
        pointSprite_ = rs[D3DRS_POINTSPRITEENABLE] != FALSE;
    }

    // Where the triangles set up go: binned into `bins` under `order`.
    void Into(Bins& bins, const TileGrid& grid, uint32_t order) {
        bins_ = &bins;
        grid_ = &grid;
        order_ = order;
    }

    // Screen position of a vertex from its clip-space position.
    void Project(ClipVertex& c) const {
        float w = c.clip[3];
        float iw = 1.0f / w;
        c.q = iw;
        if (pretransformed_) {
            // Clip space here is the screen position times w (see MakeVertex).
            c.screen[0] = c.clip[0] * iw;
            c.screen[1] = c.clip[1] * iw;
            c.screen[2] = c.clip[2] * iw;
            return;
        }
        vp_.Map(c.clip, iw, c.screen);
    }

    // Builds the clipping vertex of a processed vertex.
    bool MakeVertex(const VertexOutputs& o, ClipVertex& c) const {
        if (pretransformed_) {
            float rhw = o.position[3];
            if (!(rhw > 0.0f) || !std::isfinite(rhw)) return false;
            float w = 1.0f / rhw;
            // A pre-transformed z goes through the viewport's depth range too.
            float z = vp_.minZ + o.position[2] * (vp_.maxZ - vp_.minZ);
            // Homogeneous screen position: the guard-band planes become
            // linear in it and clipping interpolates perspective-correctly.
            c.clip[0] = o.position[0] * w;
            c.clip[1] = o.position[1] * w;
            c.clip[2] = z * w;
            c.clip[3] = w;
            c.screen[0] = o.position[0];
            c.screen[1] = o.position[1];
            c.screen[2] = z;
            c.q = rhw;
        } else {
            std::memcpy(c.clip, o.position, sizeof c.clip);
            for (float f : c.clip)
                if (!std::isfinite(f)) return false;
            if (c.clip[3] > kMinW) Project(c);
        }
        c.code = Outcode(c);
        if (draw_->program) {
            // A pixel program's inputs, each from the float of the outputs its semantic names.
            const float* f = reinterpret_cast<const float*>(&o);
            for (int k = 0; k < draw_->varyingCount; ++k) {
                const int16_t from = draw_->varyingSource[k];
                c.v[k] = from >= 0 ? f[from] : from == kVaryingOne ? 1.0f : 0.0f;
            }
            return true;
        }
        std::memcpy(c.v, o.diffuse, 4 * sizeof(float));
        if (draw_->specularVarying >= 0) std::memcpy(c.v + draw_->specularVarying, o.specular, 4 * sizeof(float));
        if (draw_->fogVarying >= 0) c.v[draw_->fogVarying] = o.fog;
        for (int s = 0; s < draw_->stageCount; ++s) {
            const StageSetup& st = draw_->stages[s];
            if (st.coordVarying < 0) continue;
            for (int k = 0; k < CoordinatesOf(st.sampler.type); ++k)
                c.v[st.coordVarying + k] = o.texcoord[st.coordSet][k];
        }
        return true;
    }

    // Clips a triangle against the planes its vertices cross and sets up what is left.
    void ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, bool flip) {
        const ClipVertex* in[3] = {&a, &b, &c};
        unsigned all = ~0u, any = 0;
        for (const ClipVertex* v : in) {
            all &= v->code;
            any |= v->code;
        }
        if (all) return;
        if (!any) {
            Whole(a, b, c, flip);
            return;
        }
        ClipVertex buf[2][kMaxClipVertices];
        int n = 3;
        for (int i = 0; i < 3; ++i) buf[0][i] = *in[i];
        int cur = 0;
        for (int plane = 0; plane < kPlaneCount && n >= 3; ++plane) {
            if (!(any & (1u << plane))) continue;
            const ClipVertex* src = buf[cur];
            ClipVertex* dst = buf[cur ^ 1];
            int m = 0;
            for (int i = 0; i < n && m + 2 <= kMaxClipVertices; ++i) {
                const ClipVertex& p = src[i];
                const ClipVertex& q = src[(i + 1) % n];
                float dp = Distance(plane, p), dq = Distance(plane, q);
                bool pin = dp >= 0, qin = dq >= 0;
                if (pin) dst[m++] = p;
                if (pin != qin) {
                    // Interpolate from the inside vertex, so that an edge
                    // shared by two triangles is cut at the same point.
                    const ClipVertex& i0 = pin ? p : q;
                    const ClipVertex& o0 = pin ? q : p;
                    float di = pin ? dp : dq, dout = pin ? dq : dp;
                    dst[m++] = Lerp(i0, o0, di / (di - dout));
                }
            }
            n = m;
            cur ^= 1;
        }
        const ClipVertex* poly[kMaxClipVertices];
        for (int i = 0; i < n; ++i) poly[i] = &buf[cur][i];
        if (n >= 3) Polygon(poly, n, a, flip);
    }

    void ClipLine(const ClipVertex& a, const ClipVertex& b) {
        const unsigned ca = a.code, cb = b.code;
        if (ca & cb) return;
        ClipVertex p = a, q = b;
        if (ca | cb) {
            float t0 = 0, t1 = 1;
            for (int plane = 0; plane < kPlaneCount; ++plane) {
                float da = Distance(plane, a), db = Distance(plane, b);
                if (da < 0 && db < 0) return;
                if (da < 0) t0 = std::max(t0, da / (da - db));
                if (db < 0) t1 = std::min(t1, da / (da - db));
            }
            if (t0 >= t1) return;
            if (t0 > 0) p = Lerp(a, b, t0);
            if (t1 < 1) q = Lerp(a, b, t1);
        }
        LineQuad(p, q, false);
    }

    // A point is a square of its size (clamped to the render states' range
    // and the caps' largest); a point sprite's texture coordinates run from
    // (0, 0) at its top-left corner to (1, 1) at the bottom-right in every stage.
    void ClipPoint(const ClipVertex& a, float size) {
        if (a.code) return;
        size = std::clamp(size, std::max(pointMin_, 0.0f), std::clamp(pointMax_, 1.0f, kMaxPointSize));
        if (!(size > 0)) return;
        float h = size * 0.5f;
        ClipVertex c[4] = {a, a, a, a};
        const float dx[4] = {-h, h, h, -h}, dy[4] = {-h, -h, h, h};
        for (int i = 0; i < 4; ++i) {
            c[i].screen[0] += dx[i];
            c[i].screen[1] += dy[i];
            if (!pointSprite_) continue;
            for (int s = 0; s < draw_->stageCount; ++s) {
                const int k = draw_->stages[s].coordVarying;
                if (k < 0) continue;
                c[i].v[k] = dx[i] > 0 ? 1.0f : 0.0f;
                c[i].v[k + 1] = dy[i] > 0 ? 1.0f : 0.0f;
            }
        }
        Emit(c[0], c[1], c[2], &a, false);
        Emit(c[0], c[2], c[3], &a, false);
    }

private:
    static constexpr int kPlaneCount = 7 + kUserPlanes;
    static constexpr int kMaxClipVertices = 3 + kPlaneCount + 2;

    // Signed distance to a clip plane, >= 0 inside: w > 0, x and y within the
    // guard band, 0 <= z <= w (the z planes only for transformed vertices).
    float Distance(int plane, const ClipVertex& v) const {
        const float* c = v.clip;
        switch (plane) {
        case 0: return c[3] - kMinW;
        case 1: return GuardX(c, -1);
        case 2: return GuardX(c, 1);
        case 3: return GuardY(c, -1);
        case 4: return GuardY(c, 1);
        case 5: return clipZ_ ? c[2] : 1.0f;
        case 6: return clipZ_ ? c[3] - c[2] : 1.0f;
        default: {
            if (plane - 7 >= userPlaneCount_) return 1.0f;
            const float* u = userPlanes_[plane - 7];
            return u[0] * c[0] + u[1] * c[1] + u[2] * c[2] + u[3] * c[3];
        }
        }
    }

    float GuardX(const float* c, float side) const {
        if (pretransformed_) {
            // screen x within [x - G·w, x + (G+1)·w] of the viewport.
            float lo = vp_.x - kGuardBand * vp_.w, hi = vp_.x + (kGuardBand + 1) * vp_.w;
            return side < 0 ? c[0] - lo * c[3] : hi * c[3] - c[0];
        }
        return side < 0 ? c[0] + kGuardBand * c[3] : kGuardBand * c[3] - c[0];
    }

    float GuardY(const float* c, float side) const {
        if (pretransformed_) {
            float lo = vp_.y - kGuardBand * vp_.h, hi = vp_.y + (kGuardBand + 1) * vp_.h;
            return side < 0 ? c[1] - lo * c[3] : hi * c[3] - c[1];
        }
        return side < 0 ? c[1] + kGuardBand * c[3] : kGuardBand * c[3] - c[1];
    }

    // The planes of Distance the vertex is outside, as bits.
    unsigned Outcode(const ClipVertex& v) const {
        const float* c = v.clip;
        unsigned code = 0;
        auto outside = [&](int plane, float distance) { code |= unsigned(!(distance >= 0)) << plane; };
        outside(0, c[3] - kMinW);
        outside(1, GuardX(c, -1));
        outside(2, GuardX(c, 1));
        outside(3, GuardY(c, -1));
        outside(4, GuardY(c, 1));
        if (clipZ_) {
            outside(5, c[2]);
            outside(6, c[3] - c[2]);
        }
        for (int k = 0; k < userPlaneCount_; ++k) {
            const float* u = userPlanes_[k];
            outside(7 + k, u[0] * c[0] + u[1] * c[1] + u[2] * c[2] + u[3] * c[3]);
        }
        return code;
    }

    ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) const {
        ClipVertex r;
        for (int k = 0; k < 4; ++k) r.clip[k] = a.clip[k] + (b.clip[k] - a.clip[k]) * t;
        for (int k = 0; k < draw_->varyingCount; ++k) r.v[k] = a.v[k] + (b.v[k] - a.v[k]) * t;
        Project(r);
        return r;
    }

    // Screen positions in sub-pixel units and back.
    // Rounded half away from zero, as llround does, without a call: v has 24
    // significant bits and is within 2^22 pixels (Drawable), so v·256 ± 0.5
    // is exact in double (or, below 2^-30, still under one) and truncation
    // finishes the rounding.
    static int64_t Snap(float v) {
        const double x = double(v) * kSubPixelScale;
        return int64_t(x + (x >= 0 ? 0.5 : -0.5));
    }

    // Clipping keeps corners within the guard band; only positions that were
    // not numbers, or arithmetic that overflowed on the way, leave it, and a
    // triangle with such a corner is not drawn (its fixed-point edges would
    // overflow).
    static bool Drawable(const ClipVertex& v) {
        constexpr float kMaxScreen = float(1 << 22);
        return std::fabs(v.screen[0]) <= kMaxScreen && std::fabs(v.screen[1]) <= kMaxScreen &&
               std::isfinite(v.screen[2]) && std::isfinite(v.q);
    }
    static double ToPixels(int64_t v) { return double(v) / kSubPixelScale; }

    // The snapped positions of a triangle's corners and its signed area, twice
    // that in sub-pixel units squared (positive clockwise on the screen).
    static int64_t SnapCorners(const ClipVertex* const v[3], int64_t X[3], int64_t Y[3]) {
        for (int i = 0; i < 3; ++i) {
            X[i] = Snap(v[i]->screen[0]);
            Y[i] = Snap(v[i]->screen[1]);
        }
        return (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    }

    // Whether a polygon of signed area `area` (in sub-pixel units, positive
    // clockwise unless `flip`) is culled; else whether it is a back face.
    bool Culled(int64_t area, bool flip, bool& back) const {
        if (area == 0) return true;
        bool clockwise = (area > 0) != flip;
        if (cull_ == D3DCULL_CW && clockwise) return true;
        if (cull_ == D3DCULL_CCW && !clockwise) return true;
        back = !clockwise;
        return false;
    }

    // A triangle that no clip plane cuts (most of them; all of a frame's text):
    // its corners are checked and snapped once for the winding, the cull and
    // the set-up alike, where the polygon path does each twice.
    void Whole(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, bool flip) {
        const ClipVertex* v[3] = {&a, &b, &c};
        if (wireframe_ || points_) {
            Polygon(v, 3, a, flip);
            return;
        }
        if (!Drawable(a) || !Drawable(b) || !Drawable(c)) return;
        int64_t X[3], Y[3];
        const int64_t area = SnapCorners(v, X, Y);
        bool back;
        if (Culled(area, flip, back)) return;
        SetUp(v, X, Y, area, &a, back);
    }

    // A clipped, convex polygon of one triangle: fanned out and emitted.
    void Polygon(const ClipVertex* const* p, int n, const ClipVertex& provoking, bool flip) {
        for (int i = 0; i < n; ++i)
            if (!Drawable(*p[i])) return;
        // Winding of the polygon as a whole (its sub-triangles agree).
        int64_t area = 0;
        for (int i = 1; i + 1 < n && area == 0; ++i) {
            const ClipVertex* t[3] = {p[0], p[i], p[i + 1]};
            int64_t X[3], Y[3];
            area = SnapCorners(t, X, Y);
        }
        bool back;
        if (Culled(area, flip, back)) return;
        if (wireframe_) {
            for (int i = 0; i < n; ++i) LineQuad(*p[i], *p[(i + 1) % n], back, &provoking);
            return;
        }
        if (points_) {
            for (int i = 0; i < n; ++i) ClipPoint(*p[i], pointSize_);
            return;
        }
        for (int i = 1; i + 1 < n; ++i) Emit(*p[0], *p[i], *p[i + 1], &provoking, back);
    }

    // A line as a one-pixel-wide parallelogram along its minor axis, which
    // lights one pixel per step of the major axis.
    void LineQuad(const ClipVertex& a, const ClipVertex& b, bool back, const ClipVertex* provoking = nullptr) {
        float dx = b.screen[0] - a.screen[0], dy = b.screen[1] - a.screen[1];
        if (dx == 0 && dy == 0) return;
        bool xMajor = std::fabs(dx) >= std::fabs(dy);
        ClipVertex c[4] = {a, a, b, b};
        for (int i = 0; i < 4; ++i) c[i].screen[xMajor ? 1 : 0] += (i == 0 || i == 3) ? -0.5f : 0.5f;
        const ClipVertex* pv = provoking ? provoking : &a;
        Emit(c[0], c[1], c[2], pv, back);
        Emit(c[0], c[2], c[3], pv, back);
    }

    // Edge functions, bounds and planes of one screen triangle.
    void Emit(const ClipVertex& v0, const ClipVertex& v1, const ClipVertex& v2, const ClipVertex* provoking,
              bool back) {
        const ClipVertex* v[3] = {&v0, &v1, &v2};
        if (!Drawable(v0) || !Drawable(v1) || !Drawable(v2)) return;
        int64_t X[3], Y[3];
        SetUp(v, X, Y, SnapCorners(v, X, Y), provoking, back);
    }

    // Emit's work from the corners' snapped positions and their signed area.
    void SetUp(const ClipVertex* v[3], int64_t X[3], int64_t Y[3], int64_t area, const ClipVertex* provoking,
               bool back) {
        if (area == 0) return;
        if (area < 0) {
            // Edges are built for clockwise order, with positive values inside.
            std::swap(v[1], v[2]);
            std::swap(X[1], X[2]);
            std::swap(Y[1], Y[2]);
        }
        Triangle t;
        t.draw = draw_;
        t.backFace = back;
        for (int e = 0; e < 3; ++e) {
            int n = (e + 1) % 3;
            int64_t dx = X[n] - X[e], dy = Y[n] - Y[e];
            // Top edge: horizontal, going right; left edge: going up. The
            // others leave out the pixels on them. (In integers: a flag in a
            // byte, read back as a word, stalled the store that made it.)
            const int64_t notTopLeft = int64_t(dy > 0) | (int64_t(dy == 0) & int64_t(dx <= 0));
            t.edgeA[e] = -dy * kSubPixelScale;
            t.edgeB[e] = dx * kSubPixelScale;
            t.edgeC[e] = dy * X[e] - dx * Y[e] - notTopLeft;
        }
        int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
        int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
        double bx0 = std::ceil(ToPixels(minX)), bx1 = std::floor(ToPixels(maxX)) + 1;
        double by0 = std::ceil(ToPixels(minY)), by1 = std::floor(ToPixels(maxY)) + 1;
        if (draw_->samples > 1) {
            // Samples lie up to half a pixel from the centres the bounds are of.
            bx0 -= 1, by0 -= 1, bx1 += 1, by1 += 1;
        }
        t.x0 = int(std::max<double>(bx0, vp_.px0));
        t.x1 = int(std::min<double>(bx1, vp_.px1));
        t.y0 = int(std::max<double>(by0, vp_.py0));
        t.y1 = int(std::min<double>(by1, vp_.py1));
        if (t.x0 >= t.x1 || t.y0 >= t.y1) return;

        // Planes through the snapped positions, in double precision.
        double x0 = ToPixels(X[0]), y0 = ToPixels(Y[0]);
        double ex1 = ToPixels(X[1]) - x0, ey1 = ToPixels(Y[1]) - y0;
        double ex2 = ToPixels(X[2]) - x0, ey2 = ToPixels(Y[2]) - y0;
        double det = ex1 * ey2 - ex2 * ey1;
        auto plane = [&](double f0, double f1, double f2) {
            double a = ((f1 - f0) * ey2 - (f2 - f0) * ey1) / det;
            double b = ((f2 - f0) * ex1 - (f1 - f0) * ex2) / det;
            return Plane{float(a), float(b), float(f0 - a * x0 - b * y0)};
        };
        t.z = plane(v[0]->screen[2], v[1]->screen[2], v[2]->screen[2]);
        if (draw_->depthBias != 0 || draw_->slopeBias != 0) {
            float slope = std::max(std::fabs(t.z.a), std::fabs(t.z.b));
            t.z.c += draw_->depthBias + draw_->slopeBias * slope;
        }
        t.invW = plane(v[0]->q, v[1]->q, v[2]->q);
        Plane* planes = bins_->Planes(draw_->varyingCount);
        t.planes = planes;
        for (int k = 0; k < draw_->varyingCount; ++k) {
            if (k < draw_->flatVaryings) {
                // Flat: the first vertex's colour, not divided by w.
                planes[k] = {0, 0, provoking->v[k]};
            } else {
                planes[k] =
                    plane(double(v[0]->v[k]) * v[0]->q, double(v[1]->v[k]) * v[1]->q, double(v[2]->v[k]) * v[2]->q);
            }
        }
        bins_->AddTriangle(*grid_, t, order_);
    }

    const DrawContext* draw_;
    Viewport vp_;
    bool pretransformed_;
    Bins* bins_ = nullptr;
    const TileGrid* grid_ = nullptr;
    uint32_t order_ = 0;
    DWORD cull_;
    bool wireframe_, points_, clipZ_;
    float userPlanes_[kUserPlanes][4];  // the enabled user clip planes, in clip space
    int userPlaneCount_ = 0;
    float pointMin_ = 0, pointMax_ = 64;
    bool pointSprite_ = false;
    float pointSize_ = 1;  // of the point fill mode
};

}  // namespace

std::optional<UINT> VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    uint64_t n = primitives;
    switch (type) {
    case D3DPT_POINTLIST: break;
    case D3DPT_LINELIST: n *= 2; break;
    case D3DPT_LINESTRIP: n += 1; break;
    case D3DPT_TRIANGLELIST: n *= 3; break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: n += 2; break;
    default: return std::nullopt;
    }
    if (n > UINT32_MAX) return std::nullopt;
    return UINT(n);
}

// What a recorded draw keeps.
struct RecordedDrawData {
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    // The vertex numbers the draw reads, one per position of the primitive
    // list; for a non-indexed draw, startVertex + position.
    UINT startVertex = 0;
    std::vector<uint32_t> indices;
    bool indexed = false;
    std::vector<std::shared_ptr<const void>> owners;  // the callers' data, held
    std::vector<std::unique_ptr<uint8_t[]>> copies;   // the data lent for the call, copied
    InputLayout layout;
    std::shared_ptr<DrawContext> draw;
    std::unique_ptr<VertexProcessor> processor;
    std::optional<Setup> setup;
};

RecordedDraw::RecordedDraw(std::unique_ptr<RecordedDrawData> data) : data_(std::move(data)) {}
RecordedDraw::~RecordedDraw() = default;

UINT RecordedDraw::PrimitiveCount() const { return data_->primitiveCount; }

namespace {

// Scratch of one thread's geometry work, kept from chunk to chunk.
struct Scratch {
    std::vector<uint32_t> vertices;  // distinct vertex numbers of the chunk
    std::vector<int32_t> ref;        // per position of the chunk: processed vertex, or -1 when unusable
    std::vector<int32_t> table;      // open-addressed vertex number -> index into `vertices`
    std::vector<ClipVertex> verts;   // per distinct vertex
    std::vector<float> pointSizes;
    std::vector<uint8_t> usable;  // bytes: a vector of bits costs a shift and a mask per look
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

// The positions of the primitive list that primitives [first, first + count) read.
void PositionsOf(D3DPRIMITIVETYPE type, UINT first, UINT count, UINT& begin, UINT& end) {
    switch (type) {
    case D3DPT_POINTLIST: begin = first, end = first + count; break;
    case D3DPT_LINELIST: begin = 2 * first, end = 2 * (first + count); break;
    case D3DPT_LINESTRIP: begin = first, end = first + count + 1; break;
    case D3DPT_TRIANGLELIST: begin = 3 * first, end = 3 * (first + count); break;
    default: begin = first, end = first + count + 2; break;  // strips and fans (a fan's centre aside)
    }
}

}  // namespace

void RecordedDraw::Run(UINT first, UINT count, uint32_t order, const TileGrid& grid, Bins& bins) const {
    const RecordedDrawData& d = *data_;
    Scratch& s = ThreadScratch();
    UINT begin, end;
    PositionsOf(d.type, first, count, begin, end);
    const bool fan = d.type == D3DPT_TRIANGLEFAN;
    // Positions [begin, end) are entries 0.. of `ref`; a fan's centre (position 0) is the last.
    const UINT positions = end - begin;
    s.ref.resize(size_t(positions) + (fan ? 1 : 0));
    auto vertexAt = [&](UINT position) { return d.indexed ? d.indices[position] : d.startVertex + position; };

    // The distinct vertices of the chunk, each processed once.
    s.vertices.clear();
    if (d.indexed) {
        size_t size = 16;
        while (size < 2 * s.ref.size()) size *= 2;
        s.table.assign(size, -1);
        const size_t mask = size - 1;
        for (size_t i = 0; i < s.ref.size(); ++i) {
            const uint32_t v = vertexAt(i < positions ? begin + UINT(i) : 0);
            size_t h = (v * 0x9E3779B1u) & mask;
            while (s.table[h] >= 0 && s.vertices[size_t(s.table[h])] != v) h = (h + 1) & mask;
            if (s.table[h] < 0) {
                s.table[h] = int32_t(s.vertices.size());
                s.vertices.push_back(v);
            }
            s.ref[i] = s.table[h];
        }
    } else {
        s.vertices.resize(s.ref.size());
        for (size_t i = 0; i < s.ref.size(); ++i) {
            s.ref[i] = int32_t(i);
            s.vertices[i] = vertexAt(i < positions ? begin + UINT(i) : 0);
        }
    }

    Setup setup = *d.setup;
    setup.Into(bins, grid, order);
    s.verts.resize(s.vertices.size());
    s.pointSizes.resize(s.vertices.size());
    s.usable.resize(s.vertices.size());
    constexpr size_t kBatch = 8;
    VertexOutputs out[kBatch];
    for (size_t first = 0; first < s.vertices.size(); first += kBatch) {
        const size_t n = std::min(kBatch, s.vertices.size() - first);
        d.processor->Process(s.vertices.data() + first, n, out);
        for (size_t i = 0; i < n; ++i) {
            s.usable[first + i] = setup.MakeVertex(out[i], s.verts[first + i]);
            s.pointSizes[first + i] = out[i].pointSize;
        }
    }
    for (int32_t& r : s.ref)
        if (!s.usable[size_t(r)]) r = -1;

    // Position p of the chunk's primitives: its processed vertex, or null.
    auto at = [&](UINT p) -> const ClipVertex* {
        const int32_t r = fan && p == 0 ? s.ref[positions] : s.ref[p - begin];
        return r >= 0 ? &s.verts[size_t(r)] : nullptr;
    };
    auto tri = [&](UINT a, UINT b, UINT c, bool flip) {
        const ClipVertex *va = at(a), *vb = at(b), *vc = at(c);
        if (va && vb && vc) setup.ClipTriangle(*va, *vb, *vc, flip);
    };
    auto line = [&](UINT a, UINT b) {
        const ClipVertex *va = at(a), *vb = at(b);
        if (va && vb) setup.ClipLine(*va, *vb);
    };
    const UINT last = first + count;
    switch (d.type) {
    case D3DPT_TRIANGLELIST:
        for (UINT i = first; i < last; ++i) tri(3 * i, 3 * i + 1, 3 * i + 2, false);
        break;
    case D3DPT_TRIANGLESTRIP:
        // Every second triangle of a strip runs the other way round.
        for (UINT i = first; i < last; ++i) tri(i, i + 1, i + 2, (i & 1) != 0);
        break;
    case D3DPT_TRIANGLEFAN:
        for (UINT i = first; i < last; ++i) tri(0, i + 1, i + 2, false);
        break;
    case D3DPT_LINELIST:
        for (UINT i = first; i < last; ++i) line(2 * i, 2 * i + 1);
        break;
    case D3DPT_LINESTRIP:
        for (UINT i = first; i < last; ++i) line(i, i + 1);
        break;
    case D3DPT_POINTLIST:
        for (UINT i = first; i < last; ++i)
            if (const ClipVertex* v = at(i)) setup.ClipPoint(*v, s.pointSizes[size_t(s.ref[i - begin])]);
        break;
    default: break;
    }
}

std::unique_ptr<RecordedDraw> RecordDraw(const PipelineState& state, const DrawInput& input,
                                         const SurfaceStorage* color, const SurfaceStorage* depth, const TileGrid& grid,
                                         HRESULT* result) {
    *result = S_OK;
    if (input.primitiveCount == 0) return nullptr;
    std::optional<UINT> vertexCount = VertexCount(input.type, input.primitiveCount);
    if (!vertexCount) {
        *result = D3DERR_INVALIDCALL;
        return nullptr;
    }
    const UINT count = *vertexCount;
    auto d = std::make_unique<RecordedDrawData>();
    d->type = input.type;
    d->primitiveCount = input.primitiveCount;

    // Vertex numbers of an indexed draw, before processing: read now, for
    // the indices may be lent for the call only.
    if (input.indices) {
        size_t width = input.indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        if ((size_t(input.startIndex) + count) * width > input.indexBytes) {
            *result = D3DERR_INVALIDCALL;
            return nullptr;
        }
        d->indexed = true;
        d->indices.resize(count);
        for (UINT i = 0; i < count; ++i) {
            const uint8_t* p = input.indices + (size_t(input.startIndex) + i) * width;
            uint32_t idx;
            if (width == 4) {
                std::memcpy(&idx, p, 4);
            } else {
                uint16_t s;
                std::memcpy(&s, p, 2);
                idx = s;
            }
            int64_t v = int64_t(idx) + input.baseVertex;
            if (v < 0 || v > 0xFFFFFFFFll) {
                *result = D3DERR_INVALIDCALL;
                return nullptr;
            }
            d->indices[i] = uint32_t(v);
        }
    } else {
        d->startVertex = input.startVertex;
    }

    const D3DVIEWPORT9& v = state.viewport;
    Viewport vp(v);
    vp.px0 = int(std::min<uint64_t>(v.X, uint64_t(grid.width)));
    vp.py0 = int(std::min<uint64_t>(v.Y, uint64_t(grid.height)));
    vp.px1 = int(std::min<uint64_t>(uint64_t(v.X) + v.Width, uint64_t(grid.width)));
    vp.py1 = int(std::min<uint64_t>(uint64_t(v.Y) + v.Height, uint64_t(grid.height)));
    if (state.renderState[D3DRS_SCISSORTESTENABLE]) {
        vp.px0 = std::max(vp.px0, int(state.scissorRect.left));
        vp.py0 = std::max(vp.py0, int(state.scissorRect.top));
        vp.px1 = std::min(vp.px1, int(state.scissorRect.right));
        vp.py1 = std::min(vp.py1, int(state.scissorRect.bottom));
    }
    if (vp.px0 >= vp.px1 || vp.py0 >= vp.py1 || vp.w <= 0 || vp.h <= 0) return nullptr;

    // The streams: held when they have an owner, else copied.
    DrawInput kept = input;
    for (DrawInput::Stream& s : kept.streams) {
        if (!s.data) continue;
        if (s.owner) {
            d->owners.push_back(s.owner);
        } else if (s.size) {
            auto copy = std::make_unique_for_overwrite<uint8_t[]>(s.size);
            std::memcpy(copy.get(), s.data, s.size);
            s.data = copy.get();
            d->copies.push_back(std::move(copy));
        }
    }
    d->layout = BuildInputLayout(state, kept);
    d->draw = BuildDrawContext(state, color, depth, d->layout.pretransformed && !state.vertexShader);
    d->processor = std::make_unique<VertexProcessor>(state, d->layout, *d->draw, TexturedStages(*d->draw));
    d->setup.emplace(state, *d->draw, vp, d->processor->Pretransformed());
    return std::make_unique<RecordedDraw>(std::move(d));
}

}  // namespace umbra::d3d9
