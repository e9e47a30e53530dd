// IDirect3DDevice9, its life: creation and validation of the present
// parameters, reference counting, resource creation, presentation with the
// device cursor, Reset and the lost-device rules.
//
// Lost devices: a fullscreen device whose focus window loses the focus or is
// minimised becomes LOST (Present answers DEVICELOST); once the window is back
// it is NOT_RESET until a Reset succeeds. A minimise counts even when nothing
// asked the device while it lasted (a paused program calls nothing). A change
// of the desktop mode makes a windowed device NOT_RESET.
#include "device.h"

#include "adapter.h"
#include "direct3d9.h"
#include "format.h"
#include "buffer.h"
#include "state_block.h"
#include "surface_copy.h"
#include "texture.h"
#include "vertex_declaration.h"
#include "pipeline/pixel_program.h"
#include "shader.h"

#include <umbra/host.h>
#include <umbra/trace.h>
#include <umbra/win32_bridge.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace umbra::d3d9 {

namespace {

// Larger surfaces than this are refused rather than allocated: as large as a
// window or a display mode can be, so that every window has its back buffer.
constexpr UINT kMaxSurfaceSize = host::kMaxSurfaceSide;
constexpr UINT kMaxBackBuffers = D3DPRESENT_BACK_BUFFERS_MAX;
// The application passes bytecode without a length, so this bounds how far ShaderTokenCount looks
// for the end token: 1048576 tokens, or 4 MiB. A longer shader is refused.
constexpr UINT kMaxShaderTokens = 1u << 20;

// Zero is refused here, so a windowed size of 0 must be filled in from the client area before this
// check.
bool ValidSurfaceSize(UINT width, UINT height) {
    return width > 0 && height > 0 && width <= kMaxSurfaceSize && height <= kMaxSurfaceSize;
}

// Waiting for two to four refreshes is for fullscreen devices; ValidFullscreenInterval adds those
// to this set.
bool ValidWindowedInterval(UINT interval) {
    return interval == D3DPRESENT_INTERVAL_DEFAULT || interval == D3DPRESENT_INTERVAL_ONE ||
           interval == D3DPRESENT_INTERVAL_IMMEDIATE;
}

bool ValidFullscreenInterval(UINT interval) {
    return ValidWindowedInterval(interval) || interval == D3DPRESENT_INTERVAL_TWO ||
           interval == D3DPRESENT_INTERVAL_THREE || interval == D3DPRESENT_INTERVAL_FOUR;
}

// How many refreshes one Present waits for.
int RefreshesOf(UINT interval) {
    switch (interval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    case D3DPRESENT_INTERVAL_FOUR: return 4;
    // D3DPRESENT_INTERVAL_DEFAULT ends up here and waits for one refresh, the same as
    // D3DPRESENT_INTERVAL_ONE.
    default: return 1;
    }
}

// Hands a new object to the application, or reports that it could not be made.
template <class T, class I>
HRESULT Hand(T* object, I** out) {
    // Objects come from new (std::nothrow), so null means that memory ran out. `out` is not
    // touched then; the callers set it to null beforehand, and the application sees null.
    if (!object) return E_OUTOFMEMORY;
    *out = object;
    return D3D_OK;
}

// A multisample type and quality the device renders: INVALIDCALL for a type
// beyond 16 or a quality past the type's levels, NOTAVAILABLE for a type it
// does not render.
HRESULT CheckMultisample(D3DMULTISAMPLE_TYPE type, DWORD quality) {
    if (DWORD(type) > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
    if (QualityLevelsOf(type) == 0) return D3DERR_NOTAVAILABLE;
    // A sample count of 0 marks a quality the type does not have. Code that runs after this check
    // can rely on SampleCountOf giving at least 1 for the same pair.
    return SampleCountOf(type, quality) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Checks present parameters against an adapter and fills in what Direct3D 9
// fills in (a windowed back buffer of 0 x 0 takes the window's client size,
// an UNKNOWN windowed format the desktop's, a back-buffer count of 0 becomes 1).
HRESULT ValidatePresentParameters(const Adapter& adapter, HWND focusWindow, D3DPRESENT_PARAMETERS& p) {
    // The device window takes precedence over the focus window: its client area gives the size of
    // a windowed back buffer. Values are filled in on a copy and written to `p` at the very end,
    // so a refusal leaves the caller's parameters as they were.
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    win32::WindowInfo info;
    if (!window || !win32::QueryWindow(window, &info) || !info.exists) return D3DERR_INVALIDCALL;
    if (p.BackBufferCount > kMaxBackBuffers) return D3DERR_INVALIDCALL;
    // The swap effects start at 1 (DISCARD), so a structure the program merely zeroed is refused
    // here.
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
    const DWORD knownFlags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL |
                             D3DPRESENTFLAG_DEVICECLIP | D3DPRESENTFLAG_VIDEO;
    if (p.Flags & ~knownFlags) return D3DERR_INVALIDCALL;
    if (HRESULT hr = CheckMultisample(p.MultiSampleType, p.MultiSampleQuality); FAILED(hr)) return hr;
    // A multisampled back buffer is resolved at Present, never locked, and not kept.
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE &&
        ((p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) || p.SwapEffect != D3DSWAPEFFECT_DISCARD))
        return D3DERR_INVALIDCALL;
    // Two different refusals: a real depth format that this device does not offer is NOTAVAILABLE,
    // and a format that is no depth format at all is INVALIDCALL. D15S1 and D24X4S4 are named
    // because they belong to the first kind whatever DepthBitsOf says.
    if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat))
        return DepthBitsOf(p.AutoDepthStencilFormat) || p.AutoDepthStencilFormat == D3DFMT_D15S1 ||
                       p.AutoDepthStencilFormat == D3DFMT_D24X4S4
                   ? D3DERR_NOTAVAILABLE
                   : D3DERR_INVALIDCALL;

    D3DPRESENT_PARAMETERS filled = p;
    if (filled.BackBufferCount == 0) filled.BackBufferCount = 1;
    if (p.Windowed) {
        // Width and height are filled in independently. A window without a client area, such as a
        // minimised one, gives 1 instead of 0, since ValidSurfaceSize would refuse 0.
        if (filled.BackBufferWidth == 0) filled.BackBufferWidth = UINT(std::max(1, info.clientWidth));
        if (filled.BackBufferHeight == 0) filled.BackBufferHeight = UINT(std::max(1, info.clientHeight));
        if (filled.BackBufferFormat == D3DFMT_UNKNOWN)
            filled.BackBufferFormat = CurrentDesktopMode(adapter.ordinal, adapter.desktop).Format;
        // A refresh rate can be asked for in fullscreen only; a window lives with the desktop's.
        if (filled.FullScreen_RefreshRateInHz != 0 || !ValidWindowedInterval(filled.PresentationInterval))
            return D3DERR_INVALIDCALL;
        if (!ValidSurfaceSize(filled.BackBufferWidth, filled.BackBufferHeight)) return D3DERR_INVALIDCALL;
        // Compares with the desktop as it is now, because the user may have changed its colour
        // depth since the adapter list was read.
        if (!IsBackBufferFormatFor(CurrentDesktopMode(adapter.ordinal, adapter.desktop).Format,
                                   filled.BackBufferFormat))
            return D3DERR_NOTAVAILABLE;
    } else {
        // Nothing is taken from the desktop in fullscreen: the program has to name the format
        // itself, and the size has to match a mode below.
        if (filled.BackBufferFormat == D3DFMT_UNKNOWN || !ValidFullscreenInterval(filled.PresentationInterval))
            return D3DERR_INVALIDCALL;
        // Size and rate must match a listed mode; the mode's format is not compared. A rate of 0
        // accepts any: 800x600 at 0 matches a listed 800x600 at 60, while 800x600 at 75 needs a
        // mode with exactly that rate. A size of 0 x 0 finds nothing, as listed modes have
        // positive sizes.
        bool found = std::any_of(adapter.modes.begin(), adapter.modes.end(), [&](const D3DDISPLAYMODE& m) {
            return m.Width == filled.BackBufferWidth && m.Height == filled.BackBufferHeight &&
                   (filled.FullScreen_RefreshRateInHz == 0 || m.RefreshRate == filled.FullScreen_RefreshRateInHz);
        });
        if (!found) return D3DERR_INVALIDCALL;
    }
    if (!IsBackBufferFormat(filled.BackBufferFormat)) return D3DERR_NOTAVAILABLE;
    p = filled;
    return D3D_OK;
}

}  // namespace

// Checks everything that needs no device first, then constructs the device, builds its swap chain
// and last of all changes the window. `adapter` must be an ordinal that AdapterAt knows, because
// its result is dereferenced at once. The application's parameters are written back on success
// alone.
HRESULT Direct3DDevice9::Create(Direct3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    *device = nullptr;
    if (!parameters) return D3DERR_INVALIDCALL;
    DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one processing mode must be chosen. x & (x - 1) clears the lowest set bit, so
    // something remains when two are set: software and hardware together are 0x60, and 0x60 & 0x5F
    // = 0x40.
    if (processing == 0 || (processing & (processing - 1))) return D3DERR_INVALIDCALL;
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if (!focusWindow && !parameters->hDeviceWindow) return D3DERR_INVALIDCALL;
    // A fullscreen device is lost and regained with the focus, so it needs a focus window to
    // follow; a windowed one can do with its device window.
    if (!focusWindow && !parameters->Windowed) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS filled = *parameters;
    HRESULT checked = ValidatePresentParameters(*d3d->AdapterAt(adapter), focusWindow, filled);
    // Traced before the result is acted on, so that refused parameters show up in the trace too.
    UMBRA_TRACE("adapter %u, type %d, flags 0x%x, %ux%u format %d, %s, depth %d, interval 0x%x: 0x%08x", adapter,
                int(type), unsigned(behaviorFlags), filled.BackBufferWidth, filled.BackBufferHeight,
                int(filled.BackBufferFormat), filled.Windowed ? "windowed" : "fullscreen",
                filled.EnableAutoDepthStencil ? int(filled.AutoDepthStencilFormat) : 0,
                unsigned(filled.PresentationInterval), unsigned(checked));
    if (FAILED(checked)) return checked;

    auto* created = new (std::nothrow) Direct3DDevice9(d3d, adapter, type, focusWindow, behaviorFlags);
    if (!created) return E_OUTOFMEMORY;
    // From here on the device exists and holds a reference to the Direct3D object, so a failure
    // gives it up through Release, which lets the destructor undo that.
    if (HRESULT hr = created->BuildSwapChain(filled); FAILED(hr)) {
        created->Release();
        return hr;
    }
    // Comes after BuildSwapChain because it finds the window through the new swap chain, and so
    // that a failed build leaves the window as it was.
    created->EnterPresentationMode(filled, false);
    *parameters = filled;
    *device = created;
    return D3D_OK;
}

Direct3DDevice9::Direct3DDevice9(Direct3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags)
    : d3d_(d3d), adapter_(adapter), type_(type), focusWindow_(focusWindow), behaviorFlags_(behaviorFlags),
      pipeline_(std::make_unique<Pipeline>(ThreadCountOf(type))), state_(std::make_unique<DeviceState>()),
      pipelineState_(std::make_unique<PipelineState>()) {
    // Keeps the Direct3D object, and with it the adapter list the device asks later, alive for the
    // device's whole life. The destructor gives the reference back as its last step.
    d3d_->AddRef();
    for (UINT i = 0; i < 256; ++i) {
        // The identity ramp, 8 bits spread over 16: 0 stays 0, 128 becomes 0x8080 and 255 becomes
        // 0xFFFF.
        WORD level = WORD(i * 0x101);
        gammaRamp_.red[i] = gammaRamp_.green[i] = gammaRamp_.blue[i] = level;
    }
}

Direct3DDevice9::~Direct3DDevice9() {
    // Has to come first: Fullscreen and DeviceWindow both read the swap chain, which is let go
    // further down.
    if (Fullscreen()) win32::SetWindowFullscreen(DeviceWindow(), false, int(adapter_), 0, 0, 0);
    // Recorded work is finished while the surfaces and buffers it uses are still bound.
    pipeline_->Flush();
    // The objects the device holds were made with this device as their owner, so they are let go
    // explicitly here, while the pipeline and the Direct3D object still exist, rather than in
    // whatever order the members are destroyed.
    recording_.reset();
    state_.reset();
    fvfDeclarations_.clear();
    renderTarget_ = {};
    depthStencil_ = {};
    autoDepthStencil_ = {};
    swapChain_ = {};
    pipeline_.reset();
    d3d_->Release();
}

// IUnknown

HRESULT Direct3DDevice9::QueryInterface(REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DDevice9)) {
        *ppvObject = static_cast<IDirect3DDevice9*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG Direct3DDevice9::AddRef() { return ++references_; }

ULONG Direct3DDevice9::Release() {
    // A call that arrives with the count at 0, as can happen while the destructor runs, must not
    // wrap the count round or delete a second time.
    if (references_ == 0) return 0;
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// IDirect3DDevice9: life, resources, presentation

HRESULT Direct3DDevice9::TestCooperativeLevel() {
    // Nothing notifies the device of window or display changes; the state is brought up to date
    // when the program asks, here as in Reset and Present.
    UpdateCooperation();
    switch (cooperation_) {
    case Cooperation::LOST: return D3DERR_DEVICELOST;
    case Cooperation::NOT_RESET: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
    }
}

// A fixed 536870912 bytes (512 MiB), which does not shrink as resources are made.
UINT Direct3DDevice9::GetAvailableTextureMem() { return 512u << 20; }

HRESULT Direct3DDevice9::EvictManagedResources() { return D3D_OK; }

HRESULT Direct3DDevice9::GetDirect3D(IDirect3D9** ppD3D9) {
    if (!ppD3D9) return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *ppD3D9 = d3d_;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetDeviceCaps(D3DCAPS9* pCaps) {
    if (!pCaps) return D3DERR_INVALIDCALL;
    *pCaps = DeviceCapsOf(adapter_, type_);
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) {
    if (iSwapChain != 0 || !pMode) return D3DERR_INVALIDCALL;
    const Adapter* adapter = d3d_->AdapterAt(adapter_);
    D3DDISPLAYMODE desktop = CurrentDesktopMode(adapter_, adapter->desktop);
    // In fullscreen the display mode is the one the device asked for: the back buffer's size, the
    // requested rate or else the desktop's, and the display format that goes with the back buffer.
    // A windowed device reports the desktop as it is now.
    if (Fullscreen()) {
        const auto& p = swapChain_->Parameters();
        *pMode = D3DDISPLAYMODE{p.BackBufferWidth, p.BackBufferHeight,
                                p.FullScreen_RefreshRateInHz ? p.FullScreen_RefreshRateInHz : desktop.RefreshRate,
                                DisplayFormatOf(p.BackBufferFormat)};
    } else {
        *pMode = desktop;
    }
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) {
    if (!pParameters) return D3DERR_INVALIDCALL;
    *pParameters = D3DDEVICE_CREATION_PARAMETERS{adapter_, type_, focusWindow_, behaviorFlags_};
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) {
    auto* surface = ObjectOf<Direct3DSurface9>(pCursorBitmap);
    // Picture blends the cursor by its alpha, 32 bits a pixel, so no other format will do. The hot
    // spot has to lie inside the image: for a width of 32 the largest XHotSpot is 31.
    if (!surface || surface->Format() != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    UINT width = surface->Width(), height = surface->Height();
    if (XHotSpot >= width || YHotSpot >= height || width > 256 || height > 256) return D3DERR_INVALIDCALL;
    // Recorded drawing may still have to write this surface, so it is finished before the pixels
    // are read.
    FlushRendering();
    const SurfaceStorage& storage = *surface->Storage();
    cursor_.pixels.resize(size_t(width) * height);
    // Copied row by row because the surface's pitch may be wider than its pixels, while
    // cursor_.pixels is packed. The copy also means the program may change or release the surface
    // afterwards.
    for (UINT y = 0; y < height; ++y) std::memcpy(&cursor_.pixels[size_t(y) * width], storage.Row(y), width * 4);
    cursor_.width = width;
    cursor_.height = height;
    cursor_.hotX = XHotSpot;
    cursor_.hotY = YHotSpot;
    return D3D_OK;
}

// Just remembered: the cursor moves on screen with the next Present, which draws it over the
// picture.
void Direct3DDevice9::SetCursorPosition(int X, int Y, DWORD) {
    cursor_.x = X;
    cursor_.y = Y;
}

// Answers the previous visibility. Showing the cursor has no effect on the picture until
// SetCursorProperties has given it pixels.
BOOL Direct3DDevice9::ShowCursor(BOOL bShow) {
    BOOL was = cursor_.visible;
    cursor_.visible = bShow != FALSE;
    return was;
}

// Additional swap chains are windowed; a zero size takes the window's
// client size, as for the device's own.
HRESULT Direct3DDevice9::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                   IDirect3DSwapChain9** pSwapChain) {
    if (!pSwapChain) return D3DERR_INVALIDCALL;
    *pSwapChain = nullptr;
    // A second chain cannot take over the display, so this method has no fullscreen switch to make
    // and leaves the cooperation state alone.
    if (!pPresentationParameters || !pPresentationParameters->Windowed) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS filled = *pPresentationParameters;
    if (HRESULT hr = ValidatePresentParameters(*d3d_->AdapterAt(adapter_), focusWindow_, filled); FAILED(hr)) return hr;
    // The device keeps no binding to the new chain: GetSwapChain and GetNumberOfSwapChains know
    // the device's own alone. The chain belongs to the application from here on.
    auto* chain = new (std::nothrow) Direct3DSwapChain9(this, filled, false);
    if (!chain) return E_OUTOFMEMORY;
    // The constructor has no way to return an error, so Valid tells whether the chain got its
    // buffers.
    if (!chain->Valid()) {
        chain->Release();
        return E_OUTOFMEMORY;
    }
    *pPresentationParameters = filled;
    *pSwapChain = chain;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) {
    if (!pSwapChain) return D3DERR_INVALIDCALL;
    *pSwapChain = nullptr;
    if (iSwapChain != 0) return D3DERR_INVALIDCALL;
    swapChain_->AddRef();
    *pSwapChain = swapChain_.get();
    return D3D_OK;
}

UINT Direct3DDevice9::GetNumberOfSwapChains() { return 1; }

// All refusals up to the parameter check leave the swap chain and the targets in place; after that
// the old ones are given up and rebuilt. On success all device state is back at its defaults.
HRESULT Direct3DDevice9::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) {
    if (!pPresentationParameters) return D3DERR_INVALIDCALL;
    UpdateCooperation();
    // The device stays LOST instead of becoming NOT_RESET: a Reset makes sense again once the
    // window has the focus back, which UpdateCooperation notices.
    if (cooperation_ == Cooperation::LOST) return D3DERR_DEVICELOST;
    // A failed Reset leaves the device waiting for one that succeeds.
    if (resetBlockers_ > 0) {
        UMBRA_TRACE("refused: %d default-pool resources or state blocks are held", resetBlockers_);
        cooperation_ = Cooperation::NOT_RESET;
        return D3DERR_INVALIDCALL;
    }
    // The swap chain's back buffer and the automatic depth buffer are made
    // anew, so the application may hold neither across a Reset.
    const Direct3DSurface9* backBuffer = swapChain_ ? swapChain_->BackBuffer() : nullptr;
    // AppReferences must leave out the device's own bindings: the device itself holds the back
    // buffer as its swap chain's and, by default, as its render target, so counting those would
    // refuse every Reset.
    if ((backBuffer && backBuffer->AppReferences() > 0) ||
        (autoDepthStencil_ && autoDepthStencil_->AppReferences() > 0)) {
        UMBRA_TRACE("refused: the back buffer or the automatic depth buffer is still held");
        cooperation_ = Cooperation::NOT_RESET;
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS filled = *pPresentationParameters;
    // Checked before anything is torn down, so bad parameters cost the program its OK state but
    // not its back buffer.
    HRESULT checked = ValidatePresentParameters(*d3d_->AdapterAt(adapter_), focusWindow_, filled);
    UMBRA_TRACE("%ux%u format %d, %s: 0x%08x", filled.BackBufferWidth, filled.BackBufferHeight,
                int(filled.BackBufferFormat), filled.Windowed ? "windowed" : "fullscreen", unsigned(checked));
    if (FAILED(checked)) {
        cooperation_ = Cooperation::NOT_RESET;
        return checked;
    }
    // Taken now because Fullscreen reads the swap chain, which BuildSwapChain replaces.
    // EnterPresentationMode needs the old answer to know whether the window has to leave
    // fullscreen.
    bool wasFullscreen = Fullscreen();
    // Recorded drawing still refers to the old targets and has to be finished before they are
    // released.
    pipeline_->Flush();
    // A state block recording or a scene that was under way does not survive the Reset; the
    // program begins both anew.
    recording_.reset();
    inScene_ = false;
    if (HRESULT hr = BuildSwapChain(filled); FAILED(hr)) {
        cooperation_ = Cooperation::NOT_RESET;
        return hr;
    }
    EnterPresentationMode(filled, wasFullscreen);
    *pPresentationParameters = filled;
    return D3D_OK;
}

HRESULT Direct3DDevice9::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                 const RGNDATA*) {
    return PresentSwapChain(*swapChain_.get(), pSourceRect, pDestRect, hDestWindowOverride);
}

// Shared by the device and its swap chains. It checks the device state, finishes the drawing,
// either straight into the window or into the back buffer, then shows the picture for as many
// refreshes as the interval asks.
HRESULT Direct3DDevice9::PresentSwapChain(Direct3DSwapChain9& chain, const RECT* sourceRect, const RECT* destRect,
                                          HWND windowOverride) {
    UpdateCooperation();
    // A device that is NOT_RESET also answers DEVICELOST here; TestCooperativeLevel is where a
    // program learns which of the two it is.
    if (cooperation_ != Cooperation::OK) return D3DERR_DEVICELOST;
    const D3DPRESENT_PARAMETERS& p = chain.Parameters();
    if ((sourceRect || destRect) && p.SwapEffect != D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    // Depth and stencil are undefined after a Present that discards them: they need not be stored.
    const Pipeline::Depth depth =
        (p.Flags & D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL) ? Pipeline::Depth::kDiscard : Pipeline::Depth::kStore;
    const SurfaceStorage& backBuffer = *chain.BackBuffer()->Storage();
    HWND window = windowOverride ? windowOverride : WindowOf(chain);
    // A picture of the client area's size goes straight into the window, each
    // tile copying itself as it is finished; anything else through Picture.
    win32::ClientPixels client;
    // The order of the conditions matters: FlushInto does the drawing, so it stands last and runs
    // once the cursor is known to be absent and the sizes to match. The colours may be discarded
    // with D3DSWAPEFFECT_DISCARD alone, as the other effects keep the back buffer's content. When
    // FlushInto answers false, the plain Flush below does the work.
    const bool direct =
        !(cursor_.visible && !cursor_.pixels.empty()) && win32::ClientPixelsOf(window, &client) &&
        client.width == int(backBuffer.width) && client.height == int(backBuffer.height) &&
        pipeline_->FlushInto(
            depth, p.SwapEffect == D3DSWAPEFFECT_DISCARD ? Pipeline::Color::kDiscard : Pipeline::Color::kStore,
            &backBuffer, client.pixels, size_t(client.pitchBytes));
    // Picture reads the back buffer's bytes directly, so all drawing has to be finished by then.
    if (!direct) pipeline_->Flush(depth);
    int pitch = 0;
    // Null pixels stand for a picture that is already in the window; the call below is then needed
    // for showing and waiting.
    const uint32_t* pixels = direct ? nullptr : Picture(window, backBuffer, &pitch);
    // An interval of TWO presents the same picture twice, each time waiting for a refresh.
    // IMMEDIATE gives 0, yet the loop still runs once, with the wait switched off by the last
    // argument.
    int refreshes = RefreshesOf(p.PresentationInterval);
    // A window that is gone shows nothing, and Present still succeeds, as on
    // Windows: a program's last frame after its window closed is no error.
    for (int i = 0; i < std::max(1, refreshes); ++i)
        if (!win32::PresentToClient(window, pixels, int(backBuffer.width), int(backBuffer.height), pitch,
                                    refreshes > 0))
            break;
    return D3D_OK;
}

HRESULT Direct3DDevice9::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                       IDirect3DSurface9** ppBackBuffer) {
    if (!ppBackBuffer) return D3DERR_INVALIDCALL;
    *ppBackBuffer = nullptr;
    if (iSwapChain != 0) return D3DERR_INVALIDCALL;
    return swapChain_->GetBackBuffer(iBackBuffer, Type, ppBackBuffer);
}

HRESULT Direct3DDevice9::GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) {
    if (iSwapChain != 0 || !pRasterStatus) return D3DERR_INVALIDCALL;
    *pRasterStatus = D3DRASTER_STATUS{FALSE, 0};
    return D3D_OK;
}

HRESULT Direct3DDevice9::SetDialogBoxMode(BOOL bEnableDialogs) {
    const auto& p = swapChain_->Parameters();
    // Dialogs drawn by GDI go over the back buffer, which needs a lockable one. Switching dialogs
    // off succeeds in either case.
    if (bEnableDialogs && !(p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

void Direct3DDevice9::SetGammaRamp(UINT iSwapChain, DWORD, const D3DGAMMARAMP* pRamp) {
    // The method cannot report an error, so a call for another swap chain or without a ramp is
    // ignored and the last ramp stays.
    if (iSwapChain == 0 && pRamp) gammaRamp_ = *pRamp;
}

void Direct3DDevice9::GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) {
    if (iSwapChain == 0 && pRamp) *pRamp = gammaRamp_;
}

HRESULT Direct3DDevice9::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                       D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (pSharedHandle) return D3DERR_INVALIDCALL;
    // Create fills in a pointer to the class, which then converts to the interface pointer the
    // application wants. It starts out null, so a refusal that leaves it alone hands out null.
    Direct3DTexture9* texture = nullptr;
    HRESULT hr = Direct3DTexture9::Create(this, Width, Height, Levels, Usage, Format, Pool, &texture);
    *ppTexture = texture;
    return hr;
}

HRESULT Direct3DDevice9::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                             D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                             HANDLE* pSharedHandle) {
    if (!ppVolumeTexture) return D3DERR_INVALIDCALL;
    *ppVolumeTexture = nullptr;
    if (pSharedHandle) return D3DERR_INVALIDCALL;
    Direct3DVolumeTexture9* texture = nullptr;
    HRESULT hr = Direct3DVolumeTexture9::Create(this, Width, Height, Depth, Levels, Usage, Format, Pool, &texture);
    *ppVolumeTexture = texture;
    return hr;
}

HRESULT Direct3DDevice9::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) {
    if (!ppCubeTexture) return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    if (pSharedHandle) return D3DERR_INVALIDCALL;
    Direct3DCubeTexture9* texture = nullptr;
    HRESULT hr = Direct3DCubeTexture9::Create(this, EdgeLength, Levels, Usage, Format, Pool, &texture);
    *ppCubeTexture = texture;
    return hr;
}

HRESULT Direct3DDevice9::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                            IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) {
    if (!ppVertexBuffer) return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    // The pools are numbered DEFAULT 0, MANAGED 1, SYSTEMMEM 2, SCRATCH 3, so this comparison
    // refuses SCRATCH and anything beyond it.
    if (Length == 0 || pSharedHandle || Pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    // A dynamic buffer cannot be managed, a rule index buffers share below.
    if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    return Hand(new (std::nothrow) Direct3DVertexBuffer9(this, Length, Usage, FVF, Pool), ppVertexBuffer);
}

HRESULT Direct3DDevice9::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) {
    if (!ppIndexBuffer) return D3DERR_INVALIDCALL;
    *ppIndexBuffer = nullptr;
    if (Length == 0 || pSharedHandle || Pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    // The format travels as the buffer's layout value; Buffer::Format and GetDesc turn it back
    // into a D3DFORMAT.
    return Hand(new (std::nothrow) Direct3DIndexBuffer9(this, Length, Usage, Format, Pool), ppIndexBuffer);
}

HRESULT Direct3DDevice9::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                            DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                            HANDLE* pSharedHandle) {
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    if (pSharedHandle || !ValidSurfaceSize(Width, Height) || !IsRenderTargetFormat(Format)) return D3DERR_INVALIDCALL;
    if (HRESULT hr = CheckMultisample(MultiSample, MultisampleQuality); FAILED(hr)) return hr;
    // CheckMultisample has accepted the pair, so this count is not 0; a count of 1 is an ordinary
    // surface.
    const UINT samples = SampleCountOf(MultiSample, MultisampleQuality);
    if (samples > 1 && Lockable) return D3DERR_INVALIDCALL;  // a multisampled surface is never locked
    auto storage = MakeSurfaceStorage(Format, Width, Height, samples, MultiSample != D3DMULTISAMPLE_NONMASKABLE);
    if (!storage) return E_OUTOFMEMORY;
    Direct3DSurface9::Kind kind{D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, Lockable != FALSE, MultiSample,
                                MultisampleQuality};
    return Hand(new (std::nothrow) Direct3DSurface9(this, nullptr, false, storage, kind), ppSurface);
}

HRESULT Direct3DDevice9::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                   D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL,
                                                   IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
    // The discard argument has no name because it changes nothing: the surface is made the same
    // way with or without it.
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    if (pSharedHandle || !ValidSurfaceSize(Width, Height) || !IsDepthFormat(Format)) return D3DERR_INVALIDCALL;
    if (HRESULT hr = CheckMultisample(MultiSample, MultisampleQuality); FAILED(hr)) return hr;
    const UINT samples = SampleCountOf(MultiSample, MultisampleQuality);
    // These formats promise that the surface can be locked, which a surface of several samples
    // cannot keep, so the combination is refused.
    if (samples > 1 && IsLockableDepthFormat(Format)) return D3DERR_INVALIDCALL;
    auto storage = MakeSurfaceStorage(Format, Width, Height, samples, MultiSample != D3DMULTISAMPLE_NONMASKABLE);
    if (!storage) return E_OUTOFMEMORY;
    // Unlike a render target, a depth surface has no Lockable argument: the format alone decides.
    Direct3DSurface9::Kind kind{D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, IsLockableDepthFormat(Format), MultiSample,
                                MultisampleQuality};
    return Hand(new (std::nothrow) Direct3DSurface9(this, nullptr, false, storage, kind), ppSurface);
}

HRESULT Direct3DDevice9::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                     IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    // Leaves DEFAULT, SYSTEMMEM and SCRATCH as pools.
    if (pSharedHandle || !ValidSurfaceSize(Width, Height) || !IsColorFormat(Format) || Pool == D3DPOOL_MANAGED ||
        Pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    auto storage = MakeSurfaceStorage(Format, Width, Height);
    if (!storage) return E_OUTOFMEMORY;
    // A plain surface has no usage flags, a single sample, and can be locked in whichever pool it
    // lives.
    Direct3DSurface9::Kind kind{0, Pool, true};
    return Hand(new (std::nothrow) Direct3DSurface9(this, nullptr, false, storage, kind), ppSurface);
}

HRESULT Direct3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                                 IDirect3DVertexDeclaration9** ppDecl) {
    if (!ppDecl) return D3DERR_INVALIDCALL;
    *ppDecl = nullptr;
    if (!pVertexElements) return D3DERR_INVALIDCALL;
    auto* declaration = Direct3DVertexDeclaration9::Create(this, pVertexElements);
    if (!declaration) return D3DERR_INVALIDCALL;
    *ppDecl = declaration;
    return D3D_OK;
}

namespace {

// Copies the bytecode of a shader up to its end token and prepares it with
// `compile`; a shader it refuses is D3DERR_INVALIDCALL, with the reason in the trace.
template <class Shader, class Interface, class Compile>
HRESULT CreateShader(Direct3DDevice9* device, const DWORD* function, Interface** out, Compile compile) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!function) return D3DERR_INVALIDCALL;
    // The count includes the version and the end token: a version token, a mov with its two
    // parameter tokens and the end token give 5. Without an end token inside the limit it is 0,
    // refused on the next line.
    size_t count = ShaderTokenCount(function, kMaxShaderTokens);
    if (count == 0) return D3DERR_INVALIDCALL;
    // The shader keeps its own copy, so the program may free its bytecode as soon as this call
    // returns.
    std::vector<DWORD> tokens(function, function + count);
    std::string error;
    auto program = compile(tokens, &error);
    if (!program) {
        UMBRA_TRACE("refused: %s", error.c_str());
        return D3DERR_INVALIDCALL;
    }
    return Hand(new (std::nothrow) Shader(device, std::move(tokens), std::move(program)), out);
}

}  // namespace

HRESULT Direct3DDevice9::CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) {
    return CreateShader<Direct3DVertexShader9>(this, pFunction, ppShader, CompileVertexProgram);
}

HRESULT Direct3DDevice9::CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) {
    return CreateShader<Direct3DPixelShader9>(this, pFunction, ppShader, CompilePixelProgram);
}

HRESULT Direct3DDevice9::CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) {
    UMBRA_FIXME("query type %d is not offered", int(Type));
    // A program may pass null to ask whether a query type exists, hence the check. Both the
    // question and a real creation get NOTAVAILABLE.
    if (ppQuery) *ppQuery = nullptr;
    return D3DERR_NOTAVAILABLE;
}

// Internal methods

void Direct3DDevice9::FlushRendering() { pipeline_->Flush(); }

void Direct3DDevice9::ApplyState(const StateMask& mask, const DeviceState& state) {
    // Copies just the fields that `mask` selects; the others keep their values. When a recording
    // is under way its own mask takes in the same fields, so the recording covers what was
    // applied.
    CopyMasked(mask, state, Target());
    if (auto* recorded = Recorded()) Merge(*recorded, mask);
}

Binding<Direct3DVertexDeclaration9> Direct3DDevice9::FvfDeclaration(DWORD fvf) {
    // One declaration is made per FVF code and kept until the device goes, so asking again for the
    // same code gives the same object.
    auto found = fvfDeclarations_.find(fvf);
    if (found != fvfDeclarations_.end()) return found->second;
    Binding<Direct3DVertexDeclaration9> made(Direct3DVertexDeclaration9::FromFvf(this, fvf));
    // A code that yields no declaration is not stored; the caller gets an empty binding and a
    // later call tries again.
    if (made) fvfDeclarations_.emplace(fvf, made);
    return made;
}

HRESULT Direct3DDevice9::BuildSwapChain(const D3DPRESENT_PARAMETERS& parameters) {
    // The old surfaces are released before new ones are made, so that both sets need not fit into
    // memory together. On a Reset the caller must have flushed the pipeline by now.
    renderTarget_ = {};
    depthStencil_ = {};
    autoDepthStencil_ = {};
    swapChain_ = {};
    // Buffers that memory cannot hold are video memory the device lacks, the
    // code CreateDevice and Reset give for it.
    swapChain_ = Binding<Direct3DSwapChain9>(new (std::nothrow) Direct3DSwapChain9(this, parameters));
    if (!swapChain_ || !swapChain_->Valid()) return D3DERR_OUTOFVIDEOMEMORY;
    if (parameters.EnableAutoDepthStencil) {
        const UINT samples = SampleCountOf(parameters.MultiSampleType, parameters.MultiSampleQuality);
        // The depth buffer must agree with the back buffer in size and sample count, because the
        // two are used together as targets.
        auto storage = MakeSurfaceStorage(parameters.AutoDepthStencilFormat, parameters.BackBufferWidth,
                                          parameters.BackBufferHeight, samples,
                                          parameters.MultiSampleType != D3DMULTISAMPLE_NONMASKABLE);
        if (!storage) return D3DERR_OUTOFVIDEOMEMORY;
        // CreateDepthStencilSurface refuses a lockable format with several samples; here the
        // surface is made all the same and merely cannot be locked.
        Direct3DSurface9::Kind kind{D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                    samples == 1 && IsLockableDepthFormat(parameters.AutoDepthStencilFormat),
                                    parameters.MultiSampleType, parameters.MultiSampleQuality};
        autoDepthStencil_ =
            Binding<Direct3DSurface9>(new (std::nothrow) Direct3DSurface9(this, nullptr, true, storage, kind));
        if (!autoDepthStencil_) return D3DERR_OUTOFVIDEOMEMORY;
    }
    // The new back buffer and the automatic depth buffer become the current targets, as after
    // CreateDevice. Without an automatic depth buffer the depth binding is empty.
    renderTarget_ = Binding<Direct3DSurface9>(swapChain_->BackBuffer());
    depthStencil_ = autoDepthStencil_;
    // The defaults depend on the size of the back buffer and on whether a depth buffer came with
    // it, so they are set once both are known.
    ResetToDefaults(*state_, parameters.BackBufferWidth, parameters.BackBufferHeight,
                    parameters.EnableAutoDepthStencil != FALSE);
    // The pipeline keeps its own idea of the targets and would go on with the released ones if it
    // were not told.
    UpdateTargets();
    return D3D_OK;
}

void Direct3DDevice9::EnterPresentationMode(const D3DPRESENT_PARAMETERS& p, bool wasFullscreen) {
    // Finds the window through the swap chain, so BuildSwapChain must have succeeded before this
    // method runs.
    HWND window = DeviceWindow();
    if (!p.Windowed)
        win32::SetWindowFullscreen(window, true, int(adapter_), int(p.BackBufferWidth), int(p.BackBufferHeight),
                                   int(p.FullScreen_RefreshRateInHz));
    else if (wasFullscreen)
        win32::SetWindowFullscreen(window, false, int(adapter_), 0, 0, 0);
    cooperation_ = Cooperation::OK;
    // The counters are read after the window has changed: leaving fullscreen may itself change the
    // display mode, and an earlier reading would make the device take its own change for someone
    // else's and become NOT_RESET at once.
    displayChanges_ = win32::DisplayChangeCount();
    win32::WindowInfo info;
    // Minimises up to now are forgiven; UpdateCooperation looks for a count that differs from this
    // one.
    minimizesSeen_ = win32::QueryWindow(FocusOrDeviceWindow(), &info) ? info.minimizeCount : 0;
}

// Falls back to the focus window while there is no swap chain, as when building one has failed.
HWND Direct3DDevice9::DeviceWindow() const { return swapChain_ ? WindowOf(*swapChain_.get()) : focusWindow_; }

HWND Direct3DDevice9::WindowOf(const Direct3DSwapChain9& chain) const {
    HWND window = chain.Parameters().hDeviceWindow;
    return window ? window : focusWindow_;
}

// The opposite preference to DeviceWindow: the focus is watched on the focus window, and on the
// device window when the program gave no other.
HWND Direct3DDevice9::FocusOrDeviceWindow() const { return focusWindow_ ? focusWindow_ : DeviceWindow(); }

// A device without a swap chain counts as windowed, so the callers need no check of their own.
bool Direct3DDevice9::Fullscreen() const { return swapChain_ && !swapChain_->Parameters().Windowed; }

void Direct3DDevice9::UpdateCooperation() {
    const Cooperation before = cooperation_;
    if (Fullscreen()) {
        win32::WindowInfo info;
        // A window that cannot be queried, because it is gone for example, counts as away just
        // like one without the focus.
        bool away = !win32::QueryWindow(FocusOrDeviceWindow(), &info) || !info.focused || info.minimized;
        // A NOT_RESET device whose window goes away again falls back to LOST. For a minimise
        // nobody saw: with minimizesSeen_ at 0, a window minimised and restored between two calls
        // is focused again but has a count of 1, so the device becomes NOT_RESET. It stays so
        // until EnterPresentationMode takes a new reading.
        if (away)
            cooperation_ = Cooperation::LOST;
        else if (cooperation_ == Cooperation::LOST || info.minimizeCount != minimizesSeen_)
            cooperation_ = Cooperation::NOT_RESET;
    } else if (cooperation_ == Cooperation::OK && win32::DisplayChangeCount() != displayChanges_) {
        cooperation_ = Cooperation::NOT_RESET;
    }
    // Indexed by the value of the state, so the names must stay in the order of the Cooperation
    // enumerators.
    static constexpr const char* kNames[] = {"ok", "lost", "not reset"};
    if (cooperation_ != before) UMBRA_TRACE("%s -> %s", kNames[int(before)], kNames[int(cooperation_)]);
}

void Direct3DDevice9::UpdateTargets() {
    // Has to run after each change of renderTarget_ or depthStencil_; an empty binding reaches the
    // pipeline as null.
    pipeline_->SetTargets(renderTarget_ ? renderTarget_->Storage() : nullptr,
                          depthStencil_ ? depthStencil_->Storage() : nullptr);
}

// The cursor position is in back-buffer pixels in fullscreen; a window's
// device takes it on the desktop, like the pointer, and it lands where the
// pointer is over the stretched picture.
POINT Direct3DDevice9::CursorInBackBuffer(HWND window, int width, int height) const {
    POINT at{cursor_.x, cursor_.y};
    if (Fullscreen()) return at;
    RECT client{};
    // An empty client area would mean a division by zero below, so the position is returned
    // unscaled then, as it is when the window cannot be asked.
    if (!ScreenToClient(window, &at) || !GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
        return at;
    // Scales from the client area to the back buffer: with a back buffer 800 wide in a client area
    // 400 wide, x = 100 becomes 100 * 800 / 400 = 200. The product is taken in 64 bits because a
    // far-off position times the width can exceed 32.
    return POINT{LONG(int64_t(at.x) * width / client.right), LONG(int64_t(at.y) * height / client.bottom)};
}

// The back buffer as it is shown, 32 bits a pixel: in place when it is a
// 32-bit buffer of one sample without the device cursor over it, else a copy
// (converted from 16 bits, its samples resolved, with the cursor blended
// over it when it is visible).
const uint32_t* Direct3DDevice9::Picture(HWND window, const SurfaceStorage& backBuffer, int* pitch) {
    const bool cursor = cursor_.visible && !cursor_.pixels.empty();
    if (!cursor && BytesPerPixel(backBuffer.format) == 4 && backBuffer.samples == 1) {
        *pitch = int(backBuffer.pitch);
        // Points into the back buffer itself, so it must be shown before the next drawing is
        // flushed. The pitch is the surface's own and may be larger than width * 4.
        return reinterpret_cast<const uint32_t*>(backBuffer.bits.data());
    }
    const int width = int(backBuffer.width), height = int(backBuffer.height);
    *pitch = width * 4;
    // The copy is kept as a member, so its memory is reused from frame to frame while the size
    // stays the same. The pointer returned is good until the next call.
    picture_.resize(size_t(width) * height);
    const UINT bytes = BytesPerPixel(backBuffer.format);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = backBuffer.Row(UINT(y));
        for (int x = 0; x < width; ++x)
            picture_[size_t(y) * width + x] = backBuffer.samples > 1 ? ResolvedColor(backBuffer, UINT(x), UINT(y))
                                                                     : ReadColor(backBuffer.format, row + x * bytes);
    }
    if (!cursor) return picture_.data();
    const POINT at = CursorInBackBuffer(window, width, height);
    // The hot spot, not the corner, sits on the cursor position: at x = 5 with a hot spot of 8 the
    // image starts at -3. Its first three columns are then skipped by the bounds checks below,
    // which keep every write inside the picture.
    const int left = at.x - int(cursor_.hotX), top = at.y - int(cursor_.hotY);
    for (int cy = 0; cy < int(cursor_.height); ++cy) {
        int y = top + cy;
        if (y < 0 || y >= height) continue;
        for (int cx = 0; cx < int(cursor_.width); ++cx) {
            int x = left + cx;
            if (x < 0 || x >= width) continue;
            uint32_t src = cursor_.pixels[size_t(cy) * cursor_.width + cx];
            uint32_t alpha = src >> 24;
            if (alpha == 0) continue;
            uint32_t& dst = picture_[size_t(y) * width + x];
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                // Each colour channel is mixed as (s * alpha + d * (255 - alpha)) / 255, with 127
                // added to round to the nearest value. For s = 200, d = 100 and alpha = 128 that
                // is (25600 + 12700 + 127) / 255 = 150. With alpha 255 the result is exactly s.
                uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
                out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
            }
            dst = out | 0xFF000000u;
        }
    }
    return picture_.data();
}

}  // namespace umbra::d3d9
