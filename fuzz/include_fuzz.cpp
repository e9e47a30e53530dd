// Fuzz target for the effect's #include path: the input is up to eight files
// split at NUL bytes, the first compiled by D3DXCreateEffect on a headless
// device and the others reached through the application's include handler
// ("3.fxh" names the fourth; a name without such a digit is not found).
// Every file opened is closed once, and a failure always says why.
#include <d3dx9.h>

#include "fuzz_device.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

class Files final : public ID3DXInclude {
public:
    explicit Files(std::vector<std::string> parts) : parts_(std::move(parts)) {}
    HRESULT WINAPI Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
        if (!name || !data || !bytes) std::abort();
        const size_t index = name[0] >= '0' && name[0] <= '9' ? size_t(name[0] - '0') : parts_.size();
        if (index >= parts_.size()) return E_FAIL;
        *data = parts_[index].data();
        *bytes = UINT(parts_[index].size());
        ++open_;
        return S_OK;
    }
    HRESULT WINAPI Close(LPCVOID) override {
        if (--open_ < 0) std::abort();
        return S_OK;
    }
    int StillOpen() const { return open_; }

private:
    std::vector<std::string> parts_;
    int open_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IDirect3DDevice9* device = umbra_fuzz::FuzzDevice();
    std::vector<std::string> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (parts.size() < 8) {
        const size_t cut = parts.size() == 7 ? std::string_view::npos : rest.find('\0');
        parts.emplace_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    Files files(parts);
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr =
        D3DXCreateEffect(device, parts[0].data(), UINT(parts[0].size()), nullptr, &files, 0, nullptr, &effect, &errors);
    if (files.StillOpen() != 0) std::abort();
    if (FAILED(hr)) {
        if (effect) std::abort();
        if (hr == D3DXERR_INVALIDDATA && (!errors || errors->GetBufferSize() < 2)) std::abort();
    } else {
        effect->Release();
    }
    if (errors) errors->Release();
    return 0;
}
