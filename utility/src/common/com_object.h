// The IUnknown of the library's objects (buffers, meshes, effects): one
// reference count, deletion at the last Release, and QueryInterface over the
// interfaces the object says it implements.
#pragma once

#include <windows.h>

#include <atomic>

namespace umbra::d3dx {

template <class I>
class ComObject : public I {
public:
    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || Implements(riid)) {
            *ppv = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    // Whether the object answers to `riid` besides IUnknown.
    virtual bool Implements(REFIID riid) const = 0;

private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace umbra::d3dx
