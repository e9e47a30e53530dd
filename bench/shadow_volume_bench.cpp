// Time to build the shadow volume of a closed mesh of 100,000 faces, split along
// seams as exporters store meshes (62,500 vertices, near the 16-bit index limit),
// so that shared edges are found by position and not by vertex.
#include "cshadowvolume.h"
#include "split_torus.h"

#include <benchmark/benchmark.h>

namespace {

void ShadowVolumeBuild(benchmark::State& state) {
    const umbra_test::TriangleMesh mesh = umbra_test::SplitTorus(250, 200, 4);
    CShadowVolume volume;
    for (auto _ : state) {
        if (volume.BuildFromTriangles(mesh.points.data(), sizeof(umbra_test::MeshPoint), mesh.indices.data(),
                                      mesh.Faces()) != S_OK ||
            volume.NumFaces() != 4 * mesh.Faces()) {
            state.SkipWithError("the volume of the closed mesh is not four triangles per face");
            break;
        }
        benchmark::DoNotOptimize(volume.Vertices());
        volume.Clear();
    }
    state.counters["faces"] = double(mesh.Faces());
}

}  // namespace

BENCHMARK(ShadowVolumeBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
