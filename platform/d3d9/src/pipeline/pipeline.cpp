// The renderer behind the seam: records clears and draws into a frame and,
// at Flush, runs the frame on the worker pool: the draws' geometry in chunks
// of primitives, then the tiles.
#include "pipeline.h"

#include "formats.h"
#include "frame.h"
#include "geometry.h"
#include "raster.h"
#include "worker_pool.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace umbra::d3d9 {

class Renderer {
public:
    explicit Renderer(unsigned threads) : pool_(threads), frame_(pool_.ThreadCount()), commands_(pool_.ThreadCount()) {}

    unsigned ThreadCount() const { return pool_.ThreadCount(); }

    void SetTargets(std::shared_ptr<SurfaceStorage> color, std::shared_ptr<SurfaceStorage> depth) {
        Flush();
        color_ = std::move(color);
        depth_ = std::move(depth);
        int w = 0, h = 0;
        if (color_) {
            w = int(color_->width);
            h = int(color_->height);
        } else if (depth_) {
            w = int(depth_->width);
            h = int(depth_->height);
        }
        frame_.Reset(w, h);
    }

    void Clear(std::span<const D3DRECT> rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil,
               const D3DVIEWPORT9& viewport, const RECT* scissor) {
        if (!color_) flags &= ~DWORD(D3DCLEAR_TARGET);
        if (!depth_) flags &= ~DWORD(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
        if (!flags) return;
        // A clear is limited to the viewport (which may reach past the target)
        // and the scissor rectangle when the scissor test is on, then to each
        // given rectangle; a depth buffer smaller than the target is cleared
        // where it exists.
        int64_t bx0 = viewport.X, by0 = viewport.Y;
        int64_t bx1 = int64_t(viewport.X) + viewport.Width, by1 = int64_t(viewport.Y) + viewport.Height;
        if (scissor) {
            bx0 = std::max<int64_t>(bx0, scissor->left);
            by0 = std::max<int64_t>(by0, scissor->top);
            bx1 = std::min<int64_t>(bx1, scissor->right);
            by1 = std::min<int64_t>(by1, scissor->bottom);
        }
        const DWORD depthFlags = flags & DWORD(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
        const bool depthSmaller =
            depthFlags && (int(depth_->width) < frame_.grid.width || int(depth_->height) < frame_.grid.height);
        auto add = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
            x0 = std::max(x0, bx0), y0 = std::max(y0, by0), x1 = std::min(x1, bx1), y1 = std::min(y1, by1);
            auto clipped = [&](DWORD f, int w, int h) {
                return ClearCommand{int(std::clamp<int64_t>(x0, 0, w)),
                                    int(std::clamp<int64_t>(y0, 0, h)),
                                    int(std::clamp<int64_t>(x1, 0, w)),
                                    int(std::clamp<int64_t>(y1, 0, h)),
                                    f,
                                    color,
                                    z,
                                    stencil};
            };
            if (!depthSmaller) {
                frame_.AddClear(clipped(flags, frame_.grid.width, frame_.grid.height));
                return;
            }
            if (flags & D3DCLEAR_TARGET)
                frame_.AddClear(clipped(D3DCLEAR_TARGET, frame_.grid.width, frame_.grid.height));
            frame_.AddClear(clipped(depthFlags, std::min(frame_.grid.width, int(depth_->width)),
                                    std::min(frame_.grid.height, int(depth_->height))));
        };
        if (rects.empty()) add(bx0, by0, bx1, by1);
        for (const D3DRECT& r : rects) add(r.x1, r.y1, r.x2, r.y2);
    }

    HRESULT Draw(const PipelineState& state, const DrawInput& input) {
        if (frame_.grid.width == 0) return S_OK;
        HRESULT result;
        if (auto draw = RecordDraw(state, input, color_.get(), depth_.get(), frame_.grid, &result))
            frame_.AddDraw(std::move(draw));
        return result;
    }

    bool Flush(Pipeline::Depth depth = Pipeline::Depth::kStore, const ColorCopy* copy = nullptr) {
        if (frame_.Empty()) return false;
        PlanGeometry();
        RenderTargets targets{color_.get(), depth_.get(), depth == Pipeline::Depth::kDiscard, copy};
        pool_.Run(
            unsigned(jobs_.size()),
            [&](unsigned i, unsigned thread) {
                const GeometryJob& job = jobs_[i];
                Bins& bins = frame_.bins[thread];
                if (job.command & Frame::kClearBit) {
                    const uint32_t clear = job.command & ~Frame::kClearBit;
                    bins.AddClear(frame_.grid, frame_.clears[clear], clear, i);
                } else {
                    frame_.draws[job.command]->Run(job.first, job.count, i, frame_.grid, bins);
                }
            },
            frame_.grid.Count(),
            [&](unsigned tile, unsigned thread) {
                std::vector<BinEntry>& commands = commands_[thread];
                frame_.TakeTile(tile, commands);
                RenderTile(frame_, tile, commands, targets);
            });
        frame_.Reset(frame_.grid.width, frame_.grid.height);
        return true;
    }

    bool FlushInto(Pipeline::Depth depth, Pipeline::Color color, const SurfaceStorage* source, uint32_t* pixels,
                   size_t pitch) {
        if (!color_ || color_.get() != source || BytesPerPixel(color_->format) != 4 || frame_.Empty()) return false;
        const ColorCopy copy{pixels, pitch, color == Pipeline::Color::kDiscard};
        return Flush(depth, &copy);
    }

private:
    // A clear, or primitives [first, first + count) of a draw.
    struct GeometryJob {
        uint32_t command;  // as in Frame::commands
        UINT first, count;
    };

    // The geometry work of the frame in recording order. With several
    // threads the draws are cut into chunks, enough of them that the
    // threads share the work, few enough that each is worth handing out:
    // a chunk starts with the draw's state and its output memory cold in
    // its thread's cache, which costs as much as some tens of triangles.
    void PlanGeometry() {
        uint64_t primitives = 0;
        for (const auto& d : frame_.draws) primitives += d->PrimitiveCount();
        const unsigned threads = pool_.ThreadCount();
        const UINT chunk =
            threads == 1 ? UINT_MAX : UINT(std::clamp<uint64_t>(primitives / (4 * threads), kMinChunk, kMaxChunk));
        jobs_.clear();
        for (uint32_t command : frame_.commands) {
            if (command & Frame::kClearBit) {
                jobs_.push_back({command, 0, 0});
                continue;
            }
            const UINT n = frame_.draws[command]->PrimitiveCount();
            for (UINT first = 0; first < n; first += std::min(chunk, n - first))
                jobs_.push_back({command, first, std::min(chunk, n - first)});
        }
    }

    static constexpr uint64_t kMinChunk = 128, kMaxChunk = 1024;

    WorkerPool pool_;
    std::shared_ptr<SurfaceStorage> color_, depth_;
    Frame frame_;
    std::vector<GeometryJob> jobs_;
    std::vector<std::vector<BinEntry>> commands_;  // per thread: the commands of the tile it renders
};

Pipeline::Pipeline(unsigned threadCount) : renderer_(std::make_unique<Renderer>(threadCount)) {}
Pipeline::~Pipeline() = default;

unsigned Pipeline::ThreadCount() const { return renderer_->ThreadCount(); }

void Pipeline::SetTargets(std::shared_ptr<SurfaceStorage> color, std::shared_ptr<SurfaceStorage> depthStencil) {
    renderer_->SetTargets(std::move(color), std::move(depthStencil));
}

void Pipeline::Clear(std::span<const D3DRECT> rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil,
                     const D3DVIEWPORT9& viewport, const RECT* scissor) {
    renderer_->Clear(rects, flags, color, z, stencil, viewport, scissor);
}

HRESULT Pipeline::Draw(const PipelineState& state, const DrawInput& input) { return renderer_->Draw(state, input); }

void Pipeline::Flush(Depth depth) { renderer_->Flush(depth); }

bool Pipeline::FlushInto(Depth depth, Color color, const SurfaceStorage* source, uint32_t* pixels, size_t pitchBytes) {
    return renderer_->FlushInto(depth, color, source, pixels, pitchBytes);
}

unsigned DefaultHalThreadCount() {
    constexpr long kMaxThreads = 256;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const char* env = std::getenv("UMBRA_THREADS");
    if (!env || !*env) return cores;
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);  // past the range of long: LONG_MAX or LONG_MIN
    const bool number = end != env && *end == '\0';
    if (number && n >= 1 && n <= kMaxThreads) return unsigned(n);
    // A setting that cannot be used is said once, with what is done instead.
    static std::string told;
    const bool tooMany = number && n > kMaxThreads;
    const unsigned used = tooMany ? unsigned(kMaxThreads) : cores;
    if (told != env) {
        told = env;
        if (!tooMany)
            std::fprintf(stderr,
                         "umbra: UMBRA_THREADS=%s is not a number of threads from 1 to %ld; using all %u cores\n", env,
                         kMaxThreads, cores);
        else
            std::fprintf(stderr, "umbra: UMBRA_THREADS=%s is more than %ld threads; using %u\n", env, kMaxThreads,
                         used);
    }
    return used;
}

}  // namespace umbra::d3d9
