// Records behind the handles of one kind (menus, accelerator tables, files,
// registry keys). Each kind counts up from its own first value in steps of
// four and never reuses a value, so that a handle of one kind is never taken
// for a live one of another, nor a closed one for a newer one.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace umbra::win32 {

template <typename Handle, typename Record>
class HandleTable {
public:
    explicit HandleTable(uintptr_t first) : next_(first) {}

    Handle Add(Record record) {
        const uintptr_t value = next_;
        next_ += 4;
        records_[value] = std::move(record);
        return reinterpret_cast<Handle>(value);
    }
    // The record of a live handle, or null.
    Record* Find(Handle handle) {
        auto it = records_.find(reinterpret_cast<uintptr_t>(handle));
        return it == records_.end() ? nullptr : &it->second;
    }
    // False when the handle was not live.
    bool Erase(Handle handle) { return records_.erase(reinterpret_cast<uintptr_t>(handle)) != 0; }

private:
    std::map<uintptr_t, Record> records_;
    uintptr_t next_;
};

}  // namespace umbra::win32
