// Where the scene's shadows belong, worked out without the renderer: a ray cast
// of the scene's own geometry (the room and box meshes of the media folder, the
// two boxes at their places and sizes, the point light) through every pixel of
// a view, asking whether the surface it meets sees the light.
#pragma once

#include <d3dx9.h>

#include <memory>
#include <string>
#include <vector>

namespace scene_test {

// The program's world-view-projection for the scene turned by angleX, then
// angleY, in a width x height client area.
D3DXMATRIX ViewProjection(float angleX, float angleY, int width, int height);

// What a pixel shows, as far as the shadows go.
enum class Surface : unsigned char {
    Background,
    Room,
    LitBoxFace,   // a box face turned towards the light
    DarkBoxFace,  // a box face turned away from it
};

struct PixelTruth {
    Surface surface = Surface::Background;
    int box = -1;           // the box shown, or -1
    bool shadowed = false;  // the light is hidden from the point seen
    bool unsure = false;    // a point within a hair of the pixel centre says otherwise
};

class SceneRayCast {
public:
    // Reads CornellNoBox.x and box.x from `mediaFolder`; a file that cannot be
    // read fails the running test and leaves the scene without it.
    explicit SceneRayCast(const std::string& mediaFolder);
    ~SceneRayCast();
    // The view of the scene turned by angleX, then angleY (radians, as the
    // arrow keys turn it) in a width x height client area, row by row. A pixel
    // is unsure when a point `edge` pixels across or along from its centre
    // shows another box or another surface, or is shadowed otherwise: the
    // rasteriser's sub-pixel placement of the edge between them, or a side of
    // a volume meeting a surface there, may decide that pixel either way.
    std::vector<PixelTruth> Trace(float angleX, float angleY, int width, int height, double edge) const;

private:
    struct Geometry;
    std::unique_ptr<Geometry> geometry_;
};

}  // namespace scene_test
