// The ray cast of the scene in double precision. Primary rays meet the nearest
// triangle that faces them (the lit pass culls the others), found through
// screen tiles that list the triangles whose projection may touch them; the
// point met is shadowed when it lies on a box face turned away from the light
// or when a box stands between it and the light.
#include "scene_ray_cast.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "scene/occluder_placements.h"
#include "xfile/xfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <limits>

namespace scene_test {

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A row-vector matrix in double, made from the program's single-precision one.
struct Matrix {
    // Stored as m[row][column] and zero to start with, so code that wants an identity fills the
    // diagonal itself.
    double m[4][4] = {};
};

// Widening float to double is exact, so the ray cast starts from the very matrix values the
// single-precision code produced.
Matrix FromD3DX(const D3DXMATRIX& f) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = f.m[i][j];
    return r;
}

// Multiplies the row vector (p, w) by the matrix, so row 3 holds the translation. The result is
// not divided by its fourth component; the tile code needs that value's sign before it dares to
// divide.
std::array<double, 4> Transform(const Matrix& a, Vec p, double w = 1) {
    std::array<double, 4> out{};
    for (int j = 0; j < 4; ++j) out[j] = p.x * a.m[0][j] + p.y * a.m[1][j] + p.z * a.m[2][j] + w * a.m[3][j];
    return out;
}

Vec TransformPoint(const Matrix& a, Vec p) {
    const auto h = Transform(a, p);
    return {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
}

// Gauss-Jordan with partial pivoting; the matrices here are far from singular.
Matrix Inverse(Matrix a) {
    // r starts as the identity and takes every row operation done to a, so once a has become the
    // identity, r holds the inverse.
    Matrix r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int i = c + 1; i < 4; ++i)
            if (std::abs(a.m[i][c]) > std::abs(a.m[pivot][c])) pivot = i;
        std::swap(a.m[c], a.m[pivot]);
        std::swap(r.m[c], r.m[pivot]);
        // Copied first, because the loop below overwrites a.m[c][c] at j == c and the later
        // columns still need the old value. The factor f is copied for the same reason.
        const double d = a.m[c][c];
        for (int j = 0; j < 4; ++j) a.m[c][j] /= d, r.m[c][j] /= d;
        for (int i = 0; i < 4; ++i) {
            if (i == c) continue;
            const double f = a.m[i][c];
            for (int j = 0; j < 4; ++j) a.m[i][j] -= f * a.m[c][j], r.m[i][j] -= f * r.m[c][j];
        }
    }
    return r;
}

// The shadow-casting light, where the scene puts it.
const Vec kLight{0.0f, 5.488f, 2.77f};

// A parse failure is recorded without stopping the test and gives an empty mesh, which the
// constructor and Add accept as having no triangles.
umbra::d3dx::xfile::MeshData ReadMesh(const std::string& file) {
    umbra::d3dx::xfile::MeshData mesh;
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
    if (FAILED(umbra::d3dx::xfile::ParseXFile({bytes, text.size()}, mesh))) {
        ADD_FAILURE() << "cannot read " << file;
        return {};
    }
    return mesh;
}

// Shade copies a triangle's box straight into PixelTruth::box, so this must stay equal to the -1
// that the header promises there.
constexpr int kNoBox = -1;

struct Triangle {
    Vec p0, e1, e2;
    // Its length is not normalised; only the sign of its dot products is used.
    Vec normal;  // (p1 - p0) x (p2 - p1): out of the solid for a clockwise face
    int box;     // kNoBox for the room
};

// Testing in the mesh's own space lets a box placed at any angle be treated as aligned with the
// axes.
struct Box {
    Matrix toObject;  // world to the box mesh's own space
    Vec low, high;    // the mesh's bounds there: the mesh is a box
};

struct Hit {
    // Measured in lengths of the near-to-far ray, not in world units. Infinity lets the first
    // triangle met replace it.
    double t = std::numeric_limits<double>::infinity();
    const Triangle* triangle = nullptr;
};

constexpr int kTile = 16;

}  // namespace

struct SceneRayCast::Geometry {
    // Trace keeps pointers to these elements in its tiles, so the vector must not grow while a
    // trace runs.
    std::vector<Triangle> triangles;
    // The index here is the number stored in Triangle::box; Shade relies on this to skip a face's
    // own box.
    std::vector<Box> boxes;

    void Add(const umbra::d3dx::xfile::MeshData& mesh, const Matrix& world, int box) {
        auto at = [&](uint32_t index) {
            const D3DXVECTOR3& p = mesh.positions[index];
            return TransformPoint(world, {p.x, p.y, p.z});
        };
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const Vec p0 = at(mesh.indices[i]), p1 = at(mesh.indices[i + 1]), p2 = at(mesh.indices[i + 2]);
            // The corners are already in world space, so the normal comes out there too and can be
            // compared with the light directly.
            triangles.push_back({p0, p1 - p0, p2 - p0, Cross(p1 - p0, p2 - p1), box});
        }
    }

    // Whether the segment from `from` to the light passes through the box.
    bool Blocks(const Box& box, Vec from) const {
        // Along o + d * t, t = 0 is the point and t = 1 the light.
        const Vec o = TransformPoint(box.toObject, from), d = TransformPoint(box.toObject, kLight) - o;
        // Starting from 0 and 1 clips the overlap to the segment, so a box behind the point or
        // beyond the light does not block.
        double enter = 0, leave = 1;
        const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
        const double lows[3] = {box.low.x, box.low.y, box.low.z}, highs[3] = {box.high.x, box.high.y, box.high.z};
        for (int a = 0; a < 3; ++a) {
            // The segment runs parallel to this pair of faces, and dividing would fail. It either
            // misses the box altogether or this axis sets no limit; lying exactly in a face plane
            // counts as a miss.
            if (ds[a] == 0) {
                if (os[a] <= lows[a] || os[a] >= highs[a]) return false;
                continue;
            }
            double t0 = (lows[a] - os[a]) / ds[a], t1 = (highs[a] - os[a]) / ds[a];
            // Running down an axis meets the high face first. With o = 2, d = -4 and bounds -0.5
            // to 0.5, t0 = 0.625 and t1 = 0.375, so they swap and the segment is inside from 0.375
            // to 0.625.
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        // The margin keeps a mere touch from casting a shadow: a point on a face whose segment
        // leads away from the box has enter and leave both about 0.
        return enter < leave - 1e-9;
    }

    PixelTruth Shade(const Hit& hit, Vec point) const {
        PixelTruth truth;
        // This must come before any use of point, which is not finite when nothing was hit.
        if (hit.triangle == nullptr) return truth;
        const int own = hit.triangle->box;
        truth.box = own;
        if (own != kNoBox) {
            // A face seen exactly edge-on by the light counts as dark.
            if (Dot(hit.triangle->normal, kLight - point) <= 0) {
                truth.surface = Surface::DarkBoxFace;
                truth.shadowed = true;
                return truth;
            }
            truth.surface = Surface::LitBoxFace;
        } else {
            truth.surface = Surface::Room;
        }
        // A box cannot hide its own lit faces from the light: it is convex.
        for (size_t b = 0; b < boxes.size(); ++b)
            if (static_cast<int>(b) != own && Blocks(boxes[b], point)) truth.shadowed = true;
        return truth;
    }
};

SceneRayCast::SceneRayCast(const std::string& mediaFolder) : geometry_(std::make_unique<Geometry>()) {
    Matrix identity;
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    geometry_->Add(ReadMesh(mediaFolder + "/CornellNoBox.x"), identity, kNoBox);

    const auto box = ReadMesh(mediaFolder + "/box.x");
    // Without the box mesh the room is still traced, with no boxes to cast shadows.
    if (box.positions.empty()) return;
    // Inverted bounds, so that the first position sets both.
    Vec low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const D3DXVECTOR3& p : box.positions) {
        low = {std::min<double>(low.x, p.x), std::min<double>(low.y, p.y), std::min<double>(low.z, p.z)};
        high = {std::max<double>(high.x, p.x), std::max<double>(high.y, p.y), std::max<double>(high.z, p.z)};
    }
    for (int b = 0; b < 2; ++b) {
        const Matrix world = FromD3DX(WorldOf(OCCLUDER_PLACEMENTS[b]));
        geometry_->Add(box, world, b);
        // Pushed in step with b, so that boxes[b] belongs to the triangles added with number b.
        // The bounds are shared, as both boxes use one mesh.
        geometry_->boxes.push_back({Inverse(world), low, high});
    }
}

// Defined here because unique_ptr can only delete Geometry where the type is complete.
SceneRayCast::~SceneRayCast() = default;

D3DXMATRIX ViewProjection(float angleX, float angleY, int width, int height) {
    D3DXMATRIX rx, ry, r, look, view, proj, viewProj;
    D3DXMatrixRotationX(&rx, angleX);
    D3DXMatrixRotationY(&ry, angleY);
    // With row vectors the left factor acts first: the turn about x, then about y, then the fixed
    // camera. Trace inverts the whole product, so its rays lie in the unturned scene, where kLight
    // and the triangles are.
    D3DXMatrixMultiply(&r, &rx, &ry);
    const D3DXVECTOR3 eye(0, 2.73f, -8), at(0, 2.73f, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&look, &eye, &at, &up);
    D3DXMatrixMultiply(&view, &r, &look);
    const float aspect = static_cast<float>(static_cast<double>(width) / static_cast<double>(height));
    D3DXMatrixPerspectiveFovLH(&proj, 0.21f * D3DX_PI, aspect, 1, 100);
    D3DXMatrixMultiply(&viewProj, &view, &proj);
    return viewProj;
}

std::vector<PixelTruth> SceneRayCast::Trace(float angleX, float angleY, int width, int height, double edge) const {
    const Geometry& g = *geometry_;
    const Matrix viewProj = FromD3DX(ViewProjection(angleX, angleY, width, height));
    const Matrix toWorld = Inverse(viewProj);

    // Screen tiles and the triangles that may show in each. A triangle that
    // reaches behind the camera may show anywhere.
    const int tilesX = (width + kTile - 1) / kTile, tilesY = (height + kTile - 1) / kTile;
    // The tile counts round up, so 500 pixels give 515 / 16 = 32 columns, the last only 4 pixels
    // wide. Width and height must be at least 1, or the clamps below get an upper limit under
    // their lower one.
    std::vector<std::vector<const Triangle*>> tiles(static_cast<size_t>(tilesX) * tilesY);
    for (const Triangle& t : g.triangles) {
        double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
        bool anywhere = false;
        for (const Vec p : {t.p0, t.p0 + t.e1, t.p0 + t.e2}) {
            const auto c = Transform(viewProj, p);
            if (c[3] < 1e-6) {
                anywhere = true;
                break;
            }
            // Maps clip space to pixels with y pointing down; sample undoes exactly this. At width
            // 500, 0.2 becomes 300, and 2 * 300 / 500 - 1 is 0.2 again.
            const double x = (1 + c[0] / c[3]) * 0.5 * width, y = (1 - c[1] / c[3]) * 0.5 * height;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        // The 2-pixel margin also serves samples just off the screen, which sample looks up in the
        // border tiles; an edge above 2 could miss triangles there. The upper ends clamp to -1
        // instead of 0 so that a triangle wholly off the left or top gets an empty range: x1 = -20
        // gives tile -2, clamped to -1, below tx0 = 0.
        const int tx0 = anywhere ? 0 : std::clamp(static_cast<int>(std::floor((x0 - 2) / kTile)), 0, tilesX - 1);
        const int tx1 =
            anywhere ? tilesX - 1 : std::clamp(static_cast<int>(std::floor((x1 + 2) / kTile)), -1, tilesX - 1);
        const int ty0 = anywhere ? 0 : std::clamp(static_cast<int>(std::floor((y0 - 2) / kTile)), 0, tilesY - 1);
        const int ty1 =
            anywhere ? tilesY - 1 : std::clamp(static_cast<int>(std::floor((y1 + 2) / kTile)), -1, tilesY - 1);
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) tiles[static_cast<size_t>(ty) * tilesX + tx].push_back(&t);
    }

    // Pixel centres lie at integer screen coordinates; the ray runs from the
    // near plane to the far plane.
    auto sample = [&](double sx, double sy) {
        const double nx = 2 * sx / width - 1, ny = 1 - 2 * sy / height;
        // Depths 0 and 1 are the near and far planes in Direct3D clip space.
        const auto a = Transform(toWorld, {nx, ny, 0}), b = Transform(toWorld, {nx, ny, 1});
        const Vec origin{a[0] / a[3], a[1] / a[3], a[2] / a[3]};
        const Vec dir = Vec{b[0] / b[3], b[1] / b[3], b[2] / b[3]} - origin;
        const int tx = std::clamp(static_cast<int>(std::floor(sx / kTile)), 0, tilesX - 1);
        const int ty = std::clamp(static_cast<int>(std::floor(sy / kTile)), 0, tilesY - 1);
        Hit hit;
        for (const Triangle* t : tiles[static_cast<size_t>(ty) * tilesX + tx]) {
            if (Dot(t->normal, dir) >= 0) continue;  // culled
            // Solves origin + dir * along = p0 + e1 * u + e2 * v by Cramer's rule (the
            // Moller-Trumbore test). The point is inside when u and v are not negative and add up
            // to at most 1; borders count as inside, so a shared edge leaves no gap.
            const Vec p = Cross(dir, t->e2);
            const double det = Dot(t->e1, p);
            if (det == 0) continue;
            const Vec s = origin - t->p0;
            const double u = Dot(s, p) / det;
            if (u < 0 || u > 1) continue;
            const Vec q = Cross(s, t->e1);
            const double v = Dot(dir, q) / det;
            if (v < 0 || u + v > 1) continue;
            const double along = Dot(t->e2, q) / det;
            // Hits at or before the near plane are dropped, and on a tie the triangle listed first
            // stays.
            if (along > 0 && along < hit.t) hit = {along, t};
        }
        return g.Shade(hit, origin + dir * hit.t);
    };

    std::vector<PixelTruth> truth(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) truth[static_cast<size_t>(y) * width + x] = sample(x, y);

    // Only where a neighbour differs can an edge pass near the centre.
    auto same = [](const PixelTruth& a, const PixelTruth& b) {
        // unsure is left out, since it is a verdict on the pixel and not something the ray saw.
        return a.shadowed == b.shadowed && a.surface == b.surface && a.box == b.box;
    };
    const std::vector<PixelTruth> centres = truth;
    auto at = [&](int x, int y) -> const PixelTruth& { return centres[static_cast<size_t>(y) * width + x]; };
    const double offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const PixelTruth& here = at(x, y);
            bool mixed = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Past the border the nearest pixel inside stands in, so the screen's edge
                    // alone does not make a pixel mixed.
                    const int nx = std::clamp(x + dx, 0, width - 1), ny = std::clamp(y + dy, 0, height - 1);
                    mixed = mixed || !same(at(nx, ny), here);
                }
            if (!mixed) continue;
            // Only unsure changes in this pass; the surface, box and shadow remain those seen at
            // the centre.
            PixelTruth& t = truth[static_cast<size_t>(y) * width + x];
            // Once one offset disagrees, the || spares the remaining rays. With edge 0.25, pixel
            // (10, 4) is first sampled at (9.75, 4).
            for (const auto& o : offsets) t.unsure = t.unsure || !same(sample(x + o[0] * edge, y + o[1] * edge), here);
        }
    return truth;
}

}  // namespace scene_test
