// The reference counting of everything a device hands out. An object counts
// the application's references apart from the device's own bindings (state,
// state blocks). While the application holds it, the object holds one
// reference on its owner (the device, or the container: the texture a level
// belongs to, the swap chain of a back buffer), so a device Release that
// returns above 0 reveals a leaked child. A contained object passes its
// bindings on to its container, which owns it and destroys it; any other
// object dies when neither the application nor a binding holds it.
#pragma once

#include <d3d9.h>

#include <utility>

namespace umbra::d3d9 {

class Direct3DDevice9;

class DeviceObject {
public:
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;

    ULONG AddRefApp();
    ULONG ReleaseApp();
    void Bind();
    void Unbind();

    Direct3DDevice9* Device() const { return device_; }
    ULONG AppReferences() const { return references_; }
    // The object's IUnknown face.
    virtual IUnknown* AsUnknown() = 0;

    virtual ~DeviceObject() = default;

protected:
    // `implicit` objects belong to the device or to `container` and start
    // without application references; others start with the creator's one.
    // `blocksReset` marks what Reset refuses to run past while the application holds it.
    DeviceObject(Direct3DDevice9* device, DeviceObject* container, bool implicit, bool blocksReset);

    HRESULT DeviceOf(IDirect3DDevice9** ppDevice) const;
    DeviceObject* Container() const { return container_; }

private:
    void Acquire();
    void Relinquish();
    IUnknown* Owner() const;

    Direct3DDevice9* device_;
    DeviceObject* container_;
    bool blocksReset_;
    ULONG references_ = 0;
    ULONG bindings_ = 0;
};

// The IUnknown face of a device object implementing interface I.
template <class I>
class DeviceChild : public I, public DeviceObject {
public:
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || Implements(riid)) {
            *ppvObject = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefApp(); }
    ULONG Release() override { return ReleaseApp(); }
    IUnknown* AsUnknown() override { return static_cast<I*>(this); }

protected:
    using DeviceObject::DeviceObject;
    virtual bool Implements(REFIID riid) const = 0;
};

// Our object behind an interface pointer, or null for one we did not make.
template <class T, class I>
T* ObjectOf(I* iface) {
    return iface ? dynamic_cast<T*>(iface) : nullptr;
}

// A binding: the device (or a state block) keeps the object alive without
// counting as an application reference. It keeps the object's DeviceObject
// too, so that it can be copied and destroyed where T is incomplete.
template <class T>
class Binding {
public:
    Binding() = default;
    explicit Binding(T* object) : object_(object), counted_(object) { Hold(); }
    Binding(const Binding& other) : object_(other.object_), counted_(other.counted_) { Hold(); }
    Binding(Binding&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)), counted_(std::exchange(other.counted_, nullptr)) {}
    Binding& operator=(Binding other) noexcept {
        std::swap(object_, other.object_);
        std::swap(counted_, other.counted_);
        return *this;
    }
    ~Binding() {
        if (counted_) counted_->Unbind();
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const Binding& other) const { return object_ == other.object_; }

private:
    void Hold() {
        if (counted_) counted_->Bind();
    }
    T* object_ = nullptr;
    DeviceObject* counted_ = nullptr;
};

}  // namespace umbra::d3d9
