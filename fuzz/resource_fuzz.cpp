// Fuzz target for the resource reader: any bytes as a .res file, and every
// entry of it (or the whole input when it is none) through every template
// reader: menus, accelerators, dialogs, icon groups and icon images.
#include "kernel/res_format.h"
#include "user/dialog_template.h"

#include <cstdlib>

namespace {

void ReadAll(std::span<const uint8_t> bytes) {
    namespace res = umbra::win32::res;
    res::ParseMenu(bytes);
    res::ParseAccelerators(bytes);
    for (int size : {16, 32, 48}) res::PickIcon(bytes, size);
    if (auto icon = res::ParseIconImage(bytes)) {
        const size_t pixels = size_t(icon->width) * size_t(icon->height);
        if (icon->colour.size() != pixels || icon->mask.size() != pixels) std::abort();
    }
    umbra::win32::DialogTemplate dialog;
    umbra::win32::ParseDialogTemplate(bytes, &dialog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    auto entries = umbra::win32::res::ParseResFile(file);
    if (!entries) {
        ReadAll(file);
        return 0;
    }
    for (const auto& entry : *entries) {
        // Every entry's bytes lie inside the file.
        if (entry.data.data() < file.data() || entry.data.data() + entry.data.size() > file.data() + file.size())
            std::abort();
        ReadAll(entry.data);
    }
    return 0;
}
