// Global and local memory (one heap for both, as on Windows): blocks behind
// handles. A fixed block's handle is its address; a moveable block's handle
// is a number that GlobalLock turns into the address while counting locks.
// The clipboard and programs that hand memory to it use these.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Block {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    bool moveable = false;
    int locks = 0;
};

struct Heap {
    std::mutex mutex;
    std::map<uintptr_t, Block> blocks;
    // Moveable handles are 4 more than a multiple of 16, so that they never
    // equal a fixed block's (16-aligned) address.
    uintptr_t nextHandle = 0x70004;
};

Heap& TheHeap() {
    static Heap heap;
    return heap;
}

Block* Find(Heap& heap, HGLOBAL handle) {
    auto it = heap.blocks.find(reinterpret_cast<uintptr_t>(handle));
    return it == heap.blocks.end() ? nullptr : &it->second;
}

// Runs `use` on the block behind `handle` with the heap held; a handle that
// names none gets ERROR_INVALID_HANDLE (null, as on Windows, none) and
// `invalid` back.
template <typename Result, typename Use>
Result WithBlock(HGLOBAL handle, Result invalid, Use&& use) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    Block* block = Find(heap, handle);
    if (!block) {
        if (handle) SetLastError(ERROR_INVALID_HANDLE);
        return invalid;
    }
    return use(heap, *block);
}

std::unique_ptr<uint8_t[]> NewData(size_t size, bool zero) {
    // At least one byte, so that a fixed block of 0 bytes still has an address.
    auto data = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size ? size : 1]);
    if (data && zero) std::memset(data.get(), 0, size ? size : 1);
    return data;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    Block block;
    block.moveable = (flags & GMEM_MOVEABLE) != 0;
    block.size = bytes;
    block.data = NewData(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (!block.data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    uintptr_t handle = block.moveable ? heap.nextHandle : reinterpret_cast<uintptr_t>(block.data.get());
    if (block.moveable) heap.nextHandle += 16;
    heap.blocks.emplace(handle, std::move(block));
    return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL WINAPI GlobalFree(HGLOBAL handle) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    if (!heap.blocks.erase(reinterpret_cast<uintptr_t>(handle))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL handle) {
    return WithBlock(handle, static_cast<LPVOID>(nullptr), [](Heap&, Block& block) -> LPVOID {
        if (!block.moveable) return block.data.get();
        if (block.size == 0) {
            SetLastError(ERROR_DISCARDED);  // a moveable block of no bytes has no address
            return nullptr;
        }
        if (block.locks < GMEM_LOCKCOUNT) ++block.locks;
        return block.data.get();
    });
}

BOOL WINAPI GlobalUnlock(HGLOBAL handle) {
    return WithBlock(handle, FALSE, [](Heap&, Block& block) -> BOOL {
        if (!block.moveable) return TRUE;
        if (block.locks == 0) {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        if (--block.locks > 0) return TRUE;
        SetLastError(NO_ERROR);
        return FALSE;
    });
}

SIZE_T WINAPI GlobalSize(HGLOBAL handle) {
    return WithBlock(handle, SIZE_T{0}, [](Heap&, Block& block) { return block.size; });
}

UINT WINAPI GlobalFlags(HGLOBAL handle) {
    return WithBlock(handle, UINT{GMEM_INVALID_HANDLE}, [](Heap&, Block& block) {
        return static_cast<UINT>(block.locks) | (block.moveable && block.size == 0 ? GMEM_DISCARDED : 0);
    });
}

HGLOBAL WINAPI GlobalHandle(LPCVOID memory) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    for (auto& [handle, block] : heap.blocks)
        if (block.data.get() == memory) return reinterpret_cast<HGLOBAL>(handle);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    return WithBlock(handle, HGLOBAL{nullptr}, [&](Heap& heap, Block& block) -> HGLOBAL {
        if (flags & GMEM_MODIFY) return handle;  // only the discardable flag changes, which means nothing here
        if (!block.moveable && !(flags & GMEM_MOVEABLE)) {
            // A fixed block keeps its address: it may shrink in place, not grow.
            if (bytes > block.size) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            block.size = bytes;
            return handle;
        }
        std::unique_ptr<uint8_t[]> data = NewData(bytes, false);
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        std::memcpy(data.get(), block.data.get(), std::min(bytes, block.size));
        if ((flags & GMEM_ZEROINIT) && bytes > block.size) std::memset(data.get() + block.size, 0, bytes - block.size);
        Block moved = std::move(block);
        moved.data = std::move(data);
        moved.size = bytes;
        heap.blocks.erase(reinterpret_cast<uintptr_t>(handle));
        uintptr_t key =
            moved.moveable ? reinterpret_cast<uintptr_t>(handle) : reinterpret_cast<uintptr_t>(moved.data.get());
        heap.blocks.emplace(key, std::move(moved));
        return reinterpret_cast<HGLOBAL>(key);
    });
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
HLOCAL WINAPI LocalFree(HLOCAL handle) { return handle ? GlobalFree(handle) : nullptr; }
LPVOID WINAPI LocalLock(HLOCAL handle) { return GlobalLock(handle); }
BOOL WINAPI LocalUnlock(HLOCAL handle) { return GlobalUnlock(handle); }
SIZE_T WINAPI LocalSize(HLOCAL handle) { return GlobalSize(handle); }
