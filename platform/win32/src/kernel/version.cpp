// The condition mask of a version check: three bits of comparison for each
// field that VER_SET_CONDITION names, in the order of the VER_ type bits.
#include <windows.h>

ULONGLONG WINAPI VerSetConditionMask(ULONGLONG mask, DWORD typeMask, BYTE condition) {
    if (!typeMask || !condition) return mask;
    for (int field = 0; field < 8; ++field)
        if (typeMask & (1u << field)) {
            const int shift = field * 3;
            mask = (mask & ~(ULONGLONG{7} << shift)) | (ULONGLONG{condition & 7u} << shift);
        }
    return mask;
}
