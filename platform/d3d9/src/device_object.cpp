// Reference counting of device objects (see device_object.h).
#include "device_object.h"

#include "device.h"

namespace umbra::d3d9 {

DeviceObject::DeviceObject(Direct3DDevice9* device, DeviceObject* container, bool implicit, bool blocksReset)
    : device_(device), container_(container), blocksReset_(blocksReset) {
    if (!implicit) AddRefApp();
}

ULONG DeviceObject::AddRefApp() {
    if (references_++ == 0) Acquire();
    return references_;
}

ULONG DeviceObject::ReleaseApp() {
    if (references_ == 0) return 0;
    ULONG left = --references_;
    if (left == 0) Relinquish();
    return left;
}

void DeviceObject::Bind() {
    ++bindings_;
    if (container_) container_->Bind();
}

void DeviceObject::Unbind() {
    if (bindings_ == 0) return;
    --bindings_;
    if (container_)
        container_->Unbind();
    else if (bindings_ == 0 && references_ == 0)
        delete this;
}

HRESULT DeviceObject::DeviceOf(IDirect3DDevice9** ppDevice) const {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *ppDevice = device_;
    return D3D_OK;
}

IUnknown* DeviceObject::Owner() const { return container_ ? container_->AsUnknown() : static_cast<IUnknown*>(device_); }

void DeviceObject::Acquire() {
    Owner()->AddRef();
    if (blocksReset_) device_->CountResetBlocker(+1);
}

// The last application reference went: give back the owner's reference last,
// because releasing the owner may destroy the device or the container and,
// through them, this object.
void DeviceObject::Relinquish() {
    if (blocksReset_) device_->CountResetBlocker(-1);
    IUnknown* owner = Owner();
    if (bindings_ == 0 && !container_) delete this;
    owner->Release();
}

}  // namespace umbra::d3d9
