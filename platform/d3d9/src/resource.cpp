// Private data of resources (see resource.h).
#include "resource.h"

#include <algorithm>

namespace umbra::d3d9 {

// Keeps a list of GUID-tagged entries, each either a copied byte block or an interface pointer
// that owns one reference. Set removes an entry with the same GUID before it adds the new one, so
// a GUID occurs at most once and the linear searches in Get and Free find the only match.
// References still held at the end are released here.
PrivateData::~PrivateData() {
    for (auto& entry : entries_)
        if (entry.object) entry.object->Release();
}

HRESULT PrivateData::Set(REFGUID guid, const void* data, DWORD size, DWORD flags) {
    if (!data && size) return D3DERR_INVALIDCALL;
    Entry entry{guid, {}, nullptr};
    if (flags & D3DSPD_IUNKNOWN) {
        // The data pointer is the interface itself; the size is that of a pointer.
        if (size != sizeof(IUnknown*) || !data) return D3DERR_INVALIDCALL;
        entry.object = static_cast<IUnknown*>(const_cast<void*>(data));
        entry.object->AddRef();
    } else {
        entry.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    // The new entry already holds its reference, so attaching the same object again cannot drop
    // its last one here.
    Free(guid);
    entries_.push_back(std::move(entry));
    return D3D_OK;
}

HRESULT PrivateData::Get(REFGUID guid, void* data, DWORD* size) const {
    if (!size) return D3DERR_INVALIDCALL;
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.guid == guid; });
    if (it == entries_.end()) return D3DERR_NOTFOUND;
    DWORD needed = it->object ? DWORD(sizeof(IUnknown*)) : DWORD(it->bytes.size());
    if (!data) {
        *size = needed;
        return D3D_OK;
    }
    // With 16 bytes stored, a *size of 8 returns D3DERR_MOREDATA, sets *size to 16 and leaves data
    // untouched.
    if (*size < needed) {
        *size = needed;
        return D3DERR_MOREDATA;
    }
    if (it->object) {
        // This reference belongs to the caller, who must release it.
        it->object->AddRef();
        std::memcpy(data, &it->object, sizeof it->object);
    } else if (needed) {
        std::memcpy(data, it->bytes.data(), needed);
    }
    *size = needed;
    return D3D_OK;
}

HRESULT PrivateData::Free(REFGUID guid) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.guid == guid; });
    if (it == entries_.end()) return D3DERR_NOTFOUND;
    if (it->object) it->object->Release();
    entries_.erase(it);
    return D3D_OK;
}

}  // namespace umbra::d3d9
