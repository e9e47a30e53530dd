// Readers of the standard binary resource formats: the .res file (a list of
// typed, named entries), menu templates, accelerator tables and icon groups.
// Every reader checks each length against the bytes it was given and fails
// on anything malformed rather than reading past the end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace umbra::win32::res {

// A resource type or name: a number, or a text (kept upper-case, since names
// compare without case).
struct Id {
    bool isNumber = true;
    uint16_t number = 0;
    std::string text;
    bool operator==(const Id&) const = default;
};

// From a Win32 resource name argument: MAKEINTRESOURCE, "#123", or text.
Id IdFromName(const char* name);

struct Entry {
    Id type;
    Id name;
    uint16_t language = 0;
    std::span<const uint8_t> data;
};

// All entries of a .res file; nullopt when the file is malformed.
std::optional<std::vector<Entry>> ParseResFile(std::span<const uint8_t> file);

struct MenuItem {
    std::string text;    // 8-bit; '&' marks the mnemonic, '\t' starts the accelerator text
    uint16_t flags = 0;  // MF_ flags of the template, MF_END removed
    uint16_t id = 0;
    std::vector<MenuItem> popup;  // items of a popup
};

// The items of a standard (version 0) menu template.
std::optional<std::vector<MenuItem>> ParseMenu(std::span<const uint8_t> data);

struct Accel {
    uint8_t flags = 0;  // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
    uint16_t key = 0;
    uint16_t command = 0;
};

std::optional<std::vector<Accel>> ParseAccelerators(std::span<const uint8_t> data);

struct IconImage {
    int width = 0, height = 0;
    std::vector<uint32_t> colour;  // BGRA, top-down
    std::vector<uint8_t> mask;     // one byte a pixel: 1 transparent
};

// The id of the best RT_ICON for a size from an RT_GROUP_ICON.
std::optional<uint16_t> PickIcon(std::span<const uint8_t> group, int size);

// An RT_ICON image in the DIB form (1, 4, 8, 24 or 32 bits a pixel).
std::optional<IconImage> ParseIconImage(std::span<const uint8_t> data);

}  // namespace umbra::win32::res
