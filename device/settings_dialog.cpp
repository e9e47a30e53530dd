// The settings dialog: list operations on the dialog's drop-down controls, the
// name tables, and the handlers of the cascade, each refilling the lists after
// its own from the enumeration tree and the settings being edited.
#include "settings_dialog.h"

#include <cstdio>
#include <initializer_list>

#include "text/bounded_text.h"
#include "format_name.h"

namespace {

// The dialog that receives the dialog procedure's messages; one at a time.
CSettingsDialog* activeSettingsDialog = nullptr;

// Sizes in bytes, terminator included. The description size equals that of the Description field
// in D3DADAPTER_IDENTIFIER9.
constexpr int kItemTextLength = 200;
constexpr int kDescriptionLength = 512;
constexpr int kModeTextLength = 50;

// "%d by %d", cut to the 50-byte buffer.
void ResolutionText(char (&text)[kModeTextLength], UINT width, UINT height) {
    std::snprintf(text, sizeof text, "%d by %d", static_cast<int>(width), static_cast<int>(height));
    text[kModeTextLength - 1] = '\0';
}

// "%d Hz", or "Default Rate" for the adapter's default.
void RefreshText(char (&text)[kModeTextLength], UINT rate) {
    if (rate == 0)
        std::snprintf(text, sizeof text, "Default Rate");
    else
        std::snprintf(text, sizeof text, "%d Hz", static_cast<int>(rate));
    text[kModeTextLength - 1] = '\0';
}

// Packs a resolution into one item value, width in the low word and height in the high word: 1024
// by 768 becomes 0x03000400. ResolutionPicked takes it apart with LOWORD and HIWORD, so each side
// must fit in 16 bits.
LPARAM ResolutionData(UINT width, UINT height) {
    return static_cast<LPARAM>((width & 0xFFFF) | ((height & 0xFFFF) << 16));
}

}  // namespace

const char* DeviceTypeText(D3DDEVTYPE type) {
    switch (type) {
    case D3DDEVTYPE_HAL: return "D3DDEVTYPE_HAL";
    case D3DDEVTYPE_REF: return "D3DDEVTYPE_REF";
    case D3DDEVTYPE_SW: return "D3DDEVTYPE_SW";
    default: return "Unknown devType";
    }
}

const char* SampleTypeText(D3DMULTISAMPLE_TYPE type) {
    // Indexed by the enumerator's value, so the order matters: 0 is none, 1 is nonmaskable, and
    // from 2 on the index equals the sample count.
    static const char* const kNames[] = {
        "D3DMULTISAMPLE_NONE",       "D3DMULTISAMPLE_NONMASKABLE", "D3DMULTISAMPLE_2_SAMPLES",
        "D3DMULTISAMPLE_3_SAMPLES",  "D3DMULTISAMPLE_4_SAMPLES",   "D3DMULTISAMPLE_5_SAMPLES",
        "D3DMULTISAMPLE_6_SAMPLES",  "D3DMULTISAMPLE_7_SAMPLES",   "D3DMULTISAMPLE_8_SAMPLES",
        "D3DMULTISAMPLE_9_SAMPLES",  "D3DMULTISAMPLE_10_SAMPLES",  "D3DMULTISAMPLE_11_SAMPLES",
        "D3DMULTISAMPLE_12_SAMPLES", "D3DMULTISAMPLE_13_SAMPLES",  "D3DMULTISAMPLE_14_SAMPLES",
        "D3DMULTISAMPLE_15_SAMPLES", "D3DMULTISAMPLE_16_SAMPLES",
    };
    // Ties the table to the enumeration: 17 names for the values 0 to 16, so a dropped or extra
    // entry stops the build.
    static_assert(sizeof kNames / sizeof kNames[0] == D3DMULTISAMPLE_16_SAMPLES + 1);
    if (type >= D3DMULTISAMPLE_NONE && type <= D3DMULTISAMPLE_16_SAMPLES) return kNames[type];
    return "Unknown Multisample Type";
}

const char* VertexProcessingText(VertexProcessingMode mode) {
    // Without a default label the compiler can warn when an enumerator has no case; a value
    // outside the enumeration falls through to the return below.
    switch (mode) {
    case SOFTWARE_VP: return "SOFTWARE_VP";
    case MIXED_VP: return "MIXED_VP";
    case HARDWARE_VP: return "HARDWARE_VP";
    case PURE_HARDWARE_VP: return "PURE_HARDWARE_VP";
    }
    return "Unknown VertexProcessingType";
}

// The interval codes are bits, not counts (THREE is 4, FOUR is 8, IMMEDIATE is the top bit), so
// they cannot index a table the way sample types do.
const char* PresentIntervalText(DWORD interval) {
    switch (interval) {
    case D3DPRESENT_INTERVAL_DEFAULT: return "D3DPRESENT_INTERVAL_DEFAULT";
    case D3DPRESENT_INTERVAL_ONE: return "D3DPRESENT_INTERVAL_ONE";
    case D3DPRESENT_INTERVAL_TWO: return "D3DPRESENT_INTERVAL_TWO";
    case D3DPRESENT_INTERVAL_THREE: return "D3DPRESENT_INTERVAL_THREE";
    case D3DPRESENT_INTERVAL_FOUR: return "D3DPRESENT_INTERVAL_FOUR";
    case D3DPRESENT_INTERVAL_IMMEDIATE: return "D3DPRESENT_INTERVAL_IMMEDIATE";
    default: return "Unknown PresentInterval";
    }
}

// Copies the settings, so editing never touches the caller's record; the pointer must not be null.
// The enumerator is only referenced, and its tree must outlive the dialog because list items and
// settings carry pointers to its records.
CSettingsDialog::CSettingsDialog(CDeviceEnumerator* enumerator, const DeviceSettings* settings)
    : dialogWindow(nullptr), deviceList(enumerator), pendingSettings(*settings) {
    // DialogRouter finds its object through this pointer, so it must be set before Show creates
    // the window. A dialog constructed later takes the messages over.
    activeSettingsDialog = this;
}

// Runs modally and returns the id given to EndDialog, IDOK or IDCANCEL, or a value of zero or less
// if the dialog could not be created. Cancelling does not roll pendingSettings back, so the result
// has to be checked before CopySettings is used.
INT_PTR CSettingsDialog::Show(HWND parent) {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS_DIALOG), parent, DialogRouter, 0);
}

void CSettingsDialog::CopySettings(DeviceSettings* destination) const { *destination = pendingSettings; }

INT_PTR CALLBACK CSettingsDialog::DialogRouter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // FALSE tells the dialog manager that the message was not handled and gets its default
    // treatment.
    if (activeSettingsDialog == nullptr) return FALSE;
    return activeSettingsDialog->OnDialogMessage(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// List operations

void CSettingsDialog::AddItem(int id, LPARAM data, const char* text) {
    const LRESULT index = SendDlgItemMessageA(dialogWindow, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The data is attached at the index the control reported, not at the end, because a sorted
    // list may insert the text anywhere.
    SendDlgItemMessageA(dialogWindow, id, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

// Selects the first item carrying this data. Without a match the selection stays as it is and
// nothing is posted, which leaves the choice to a following KeepOrFirst.
void CSettingsDialog::SelectItemByData(int id, LPARAM data) {
    const int count = ItemCount(id);
    for (int i = 0; i < count; ++i) {
        if (SendDlgItemMessageA(dialogWindow, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
            SelectItemByIndex(id, i);
            return;
        }
    }
}

void CSettingsDialog::SelectItemByIndex(int id, int index) {
    // CB_SETCURSEL raises no CBN_SELCHANGE of its own, so without the post below the dependent
    // lists would not be refilled. Because the message is posted, the next handler runs only after
    // the current one has finished filling its lists.
    SendDlgItemMessageA(dialogWindow, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // A program-made selection notifies like a user's, through the queue.
    PostMessageA(dialogWindow, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialogWindow, id)));
}

// Gives 0 when nothing is selected. For the adapter and device lists that reads as a null pointer,
// but in the numeric lists 0 is also a real value, such as SOFTWARE_VP or quality level 0;
// HasSelection tells the two apart.
LPARAM CSettingsDialog::SelectedData(int id) const {
    const LRESULT index = SendDlgItemMessageA(dialogWindow, id, CB_GETCURSEL, 0, 0);
    if (index < 0) return 0;
    return SendDlgItemMessageA(dialogWindow, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

bool CSettingsDialog::HasSelection(int id) const {
    return SendDlgItemMessageA(dialogWindow, id, CB_GETCURSEL, 0, 0) >= 0;
}

int CSettingsDialog::ItemCount(int id) const {
    return static_cast<int>(SendDlgItemMessageA(dialogWindow, id, CB_GETCOUNT, 0, 0));
}

// Drops texts, item data and selection without a notification. Records the items pointed to are
// untouched, since the enumeration tree owns them.
void CSettingsDialog::ClearItems(int id) { SendDlgItemMessageA(dialogWindow, id, CB_RESETCONTENT, 0, 0); }

// Lets the fill loops show a value once when several records share it. Duplicates are judged by
// the displayed text, not by the item data.
bool CSettingsDialog::HasItemText(int id, const char* text) const {
    const int count = ItemCount(id);
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendDlgItemMessageA(dialogWindow, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // CB_GETLBTEXT takes no buffer size, so the length is checked first. It excludes the
        // terminator, so 199 characters is the longest text that fits; longer items count as
        // different.
        if (length < 0 || length >= kItemTextLength) continue;
        char item[kItemTextLength] = "";
        SendDlgItemMessageA(dialogWindow, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        if (lstrcmpA(item, text) == 0) return true;
    }
    return false;
}

// Ends a refill: an earlier choice that is still offered has been selected by the loop and stays,
// otherwise the first item is taken. Either way a notification is queued and the cascade goes on;
// an empty list queues none, so it stops there.
void CSettingsDialog::KeepOrFirst(int id) {
    if (!HasSelection(id) && ItemCount(id) > 0) SelectItemByIndex(id, 0);
}

// ---------------------------------------------------------------------------
// Messages and the cascade

INT_PTR CSettingsDialog::OnDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // Must come before the first AddItem, as the list operations send their messages to this
        // window.
        dialogWindow = window;
        const CGrowArray* adapters = deviceList->adapters;
        for (UINT i = 0; adapters != nullptr && i < adapters->Length(); ++i) {
            AdapterRecord* adapter = ElementAs<AdapterRecord>(adapters, i);
            char description[kDescriptionLength];
            CopyTextBounded(description, adapter->identifier.Description, kDescriptionLength);
            AddItem(CTL_ADAPTER, reinterpret_cast<LPARAM>(adapter), description);
            // CurrentOrdinal reads through the combination, so the null test has to come first.
            // Adapters are matched by ordinal rather than by record address.
            if (pendingSettings.CurrentCombo() != nullptr && adapter->ordinal == pendingSettings.CurrentOrdinal())
                SelectItemByData(CTL_ADAPTER, reinterpret_cast<LPARAM>(adapter));
        }
        // Starts the cascade: the queued selection leads to AdapterPicked, then DevicePicked and
        // ModeKindPicked, and from there through the formats down to the sample quality.
        KeepOrFirst(CTL_ADAPTER);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;

    const int id = LOWORD(wParam);
    const bool selectionChanged = HIWORD(wParam) == CBN_SELCHANGE;
    switch (id) {
    case IDOK:
    case IDCANCEL: EndDialog(window, id); break;
    // Radio buttons report BN_CLICKED, not CBN_SELCHANGE, so they are handled before the selection
    // test below.
    case CTL_WINDOWED:
    case CTL_FULLSCREEN: ModeKindPicked(); break;
    default:
        // Drop-down lists also notify about focus, opening and closing; only a changed selection
        // may refill the lists after it.
        if (!selectionChanged) break;
        switch (id) {
        case CTL_ADAPTER: AdapterPicked(); break;
        case CTL_DEVICE: DevicePicked(); break;
        case CTL_ADAPTER_FORMAT: AdapterFormatPicked(); break;
        case CTL_RESOLUTION: ResolutionPicked(); break;
        case CTL_REFRESH: RefreshPicked(); break;
        case CTL_BACKBUFFER_FORMAT: BackBufferFormatPicked(); break;
        case CTL_DEPTH_FORMAT: DepthFormatPicked(); break;
        case CTL_SAMPLE_TYPE: SampleTypePicked(); break;
        case CTL_SAMPLE_QUALITY: SampleQualityPicked(); break;
        case CTL_VERTEX_PROCESSING: VertexProcessingPicked(); break;
        case CTL_PRESENT_INTERVAL: PresentIntervalPicked(); break;
        }
    }
    return TRUE;
}

void CSettingsDialog::AdapterPicked() {
    auto* adapter = reinterpret_cast<AdapterRecord*>(SelectedData(CTL_ADAPTER));
    if (adapter == nullptr) return;
    (pendingSettings.windowed ? pendingSettings.winAdapter : pendingSettings.fsAdapter) = adapter;

    // The device type is read from the combination of the previous choice, which may be null. It
    // carries over to the new adapter: if the reference device was in use and this adapter has one
    // too, it is selected again.
    const bool haveType = pendingSettings.CurrentCombo() != nullptr;
    ClearItems(CTL_DEVICE);
    for (UINT i = 0; i < adapter->devices->Length(); ++i) {
        DeviceRecord* device = ElementAs<DeviceRecord>(adapter->devices, i);
        AddItem(CTL_DEVICE, reinterpret_cast<LPARAM>(device), DeviceTypeText(device->type));
        if (haveType && device->type == pendingSettings.CurrentDeviceType())
            SelectItemByData(CTL_DEVICE, reinterpret_cast<LPARAM>(device));
    }
    KeepOrFirst(CTL_DEVICE);
}

void CSettingsDialog::DevicePicked() {
    auto* device = reinterpret_cast<DeviceRecord*>(SelectedData(CTL_DEVICE));
    if (device == nullptr) return;
    (pendingSettings.windowed ? pendingSettings.winDevice : pendingSettings.fsDevice) = device;

    // One combination of a kind is enough to offer that mode, so the whole list is scanned before
    // the radio buttons are enabled or disabled.
    bool hasWindowed = false;
    bool hasFullscreen = false;
    for (UINT i = 0; i < device->combos->Length(); ++i) {
        if (ElementAs<FormatCombo>(device->combos, i)->windowed)
            hasWindowed = true;
        else
            hasFullscreen = true;
    }
    EnableWindow(GetDlgItem(dialogWindow, CTL_WINDOWED), hasWindowed);
    EnableWindow(GetDlgItem(dialogWindow, CTL_FULLSCREEN), hasFullscreen);
    // Windowed is kept only if the settings ask for it and the device has a windowed combination;
    // otherwise the choice moves to fullscreen. ModeKindPicked then reads the buttons and brings
    // the flag into line.
    CheckRadioButton(dialogWindow, CTL_WINDOWED, CTL_FULLSCREEN,
                     pendingSettings.windowed && hasWindowed ? CTL_WINDOWED : CTL_FULLSCREEN);
    // Checking a radio button sends no notification.
    ModeKindPicked();
}

// Takes the mode from the radio buttons and makes it current. Adapter and device are stored again
// along with the flag because the block being switched to may still hold those of an earlier
// choice.
void CSettingsDialog::ModeKindPicked() {
    auto* adapter = reinterpret_cast<AdapterRecord*>(SelectedData(CTL_ADAPTER));
    auto* device = reinterpret_cast<DeviceRecord*>(SelectedData(CTL_DEVICE));
    if (adapter == nullptr || device == nullptr) return;

    if (IsDlgButtonChecked(dialogWindow, CTL_WINDOWED) == BST_CHECKED) {
        pendingSettings.windowed = true;
        pendingSettings.winAdapter = adapter;
        pendingSettings.winDevice = device;
        // A window keeps the desktop mode: one fixed item in each mode list.
        const D3DDISPLAYMODE& desktop = pendingSettings.winDisplayMode;
        char text[kModeTextLength];
        ClearItems(CTL_ADAPTER_FORMAT);
        AddItem(CTL_ADAPTER_FORMAT, desktop.Format, FormatName(desktop.Format, true));
        ClearItems(CTL_RESOLUTION);
        ResolutionText(text, desktop.Width, desktop.Height);
        AddItem(CTL_RESOLUTION, ResolutionData(desktop.Width, desktop.Height), text);
        ClearItems(CTL_REFRESH);
        RefreshText(text, desktop.RefreshRate);
        AddItem(CTL_REFRESH, static_cast<LPARAM>(desktop.RefreshRate), text);
        // Selecting the format item queues AdapterFormatPicked, which fills the back-buffer list
        // for the window too. The notifications from the other two lists change nothing, as their
        // handlers skip windowed mode.
        for (int id : {CTL_ADAPTER_FORMAT, CTL_RESOLUTION, CTL_REFRESH}) {
            SelectItemByIndex(id, 0);
            EnableWindow(GetDlgItem(dialogWindow, id), FALSE);
        }
        return;
    }

    pendingSettings.windowed = false;
    pendingSettings.fsAdapter = adapter;
    pendingSettings.fsDevice = device;
    ClearItems(CTL_ADAPTER_FORMAT);
    for (UINT i = 0; i < device->combos->Length(); ++i) {
        const FormatCombo* combo = ElementAs<FormatCombo>(device->combos, i);
        if (combo->windowed) continue;
        const char* name = FormatName(combo->adapterFormat, true);
        // Combinations with the same display format differ in their back-buffer format, so one
        // name can come up several times but is listed once.
        if (HasItemText(CTL_ADAPTER_FORMAT, name)) continue;
        AddItem(CTL_ADAPTER_FORMAT, combo->adapterFormat, name);
        if (combo->adapterFormat == pendingSettings.fsDisplayMode.Format)
            SelectItemByData(CTL_ADAPTER_FORMAT, combo->adapterFormat);
    }
    KeepOrFirst(CTL_ADAPTER_FORMAT);
    // Undoes the disabling done by the windowed branch.
    for (int id : {CTL_ADAPTER_FORMAT, CTL_RESOLUTION, CTL_REFRESH}) EnableWindow(GetDlgItem(dialogWindow, id), TRUE);
}

// Runs in both modes. Fullscreen first rebuilds the resolutions for the chosen format; then either
// mode lists the back-buffer formats that go with the display format.
void CSettingsDialog::AdapterFormatPicked() {
    if (IsDlgButtonChecked(dialogWindow, CTL_WINDOWED) != BST_CHECKED) {
        auto* adapter = reinterpret_cast<AdapterRecord*>(SelectedData(CTL_ADAPTER));
        const auto format = static_cast<D3DFORMAT>(SelectedData(CTL_ADAPTER_FORMAT));
        D3DDISPLAYMODE& mode = pendingSettings.fsDisplayMode;
        // Stored before the back-buffer part below, which reads the display format back through
        // CurrentDisplayMode.
        mode.Format = format;
        ClearItems(CTL_RESOLUTION);
        for (UINT i = 0; adapter != nullptr && i < adapter->modes->Length(); ++i) {
            const D3DDISPLAYMODE& offered = *ElementAs<D3DDISPLAYMODE>(adapter->modes, i);
            if (offered.Format != format) continue;
            char text[kModeTextLength];
            ResolutionText(text, offered.Width, offered.Height);
            // The mode list has a separate entry for each refresh rate, so 1024 by 768 at 60 and
            // at 75 Hz gives one line here; ResolutionPicked lists the rates.
            if (HasItemText(CTL_RESOLUTION, text)) continue;
            AddItem(CTL_RESOLUTION, ResolutionData(offered.Width, offered.Height), text);
            if (offered.Width == mode.Width && offered.Height == mode.Height)
                SelectItemByData(CTL_RESOLUTION, ResolutionData(offered.Width, offered.Height));
        }
        KeepOrFirst(CTL_RESOLUTION);
    }

    auto* device = reinterpret_cast<DeviceRecord*>(SelectedData(CTL_DEVICE));
    if (device == nullptr) return;
    const D3DFORMAT displayFormat = pendingSettings.CurrentDisplayMode().Format;
    // This is still the previous combination, since BackBufferFormatPicked replaces it later. That
    // is how the old back-buffer format is found again among the new items.
    const FormatCombo* current = pendingSettings.CurrentCombo();
    ClearItems(CTL_BACKBUFFER_FORMAT);
    for (UINT i = 0; i < device->combos->Length(); ++i) {
        const FormatCombo* combo = ElementAs<FormatCombo>(device->combos, i);
        if (combo->windowed != pendingSettings.windowed || combo->adapterFormat != displayFormat) continue;
        const char* name = FormatName(combo->backBufferFormat, true);
        if (HasItemText(CTL_BACKBUFFER_FORMAT, name)) continue;
        AddItem(CTL_BACKBUFFER_FORMAT, combo->backBufferFormat, name);
        if (current != nullptr && combo->backBufferFormat == current->backBufferFormat)
            SelectItemByData(CTL_BACKBUFFER_FORMAT, combo->backBufferFormat);
    }
    KeepOrFirst(CTL_BACKBUFFER_FORMAT);
}

void CSettingsDialog::ResolutionPicked() {
    // The windowed lists hold one fixed desktop item, so there is no fullscreen mode to update.
    if (pendingSettings.windowed) return;
    auto* adapter = reinterpret_cast<AdapterRecord*>(SelectedData(CTL_ADAPTER));
    if (adapter == nullptr) return;
    const auto resolution = static_cast<DWORD>(SelectedData(CTL_RESOLUTION));
    D3DDISPLAYMODE& mode = pendingSettings.fsDisplayMode;
    // Width and height are stored first because the loop compares the offered modes with them.
    // RefreshRate still holds the old rate, which is selected again if the new resolution offers
    // it.
    mode.Width = LOWORD(resolution);
    mode.Height = HIWORD(resolution);
    const auto format = static_cast<D3DFORMAT>(SelectedData(CTL_ADAPTER_FORMAT));

    ClearItems(CTL_REFRESH);
    for (UINT i = 0; i < adapter->modes->Length(); ++i) {
        const D3DDISPLAYMODE& offered = *ElementAs<D3DDISPLAYMODE>(adapter->modes, i);
        if (offered.Format != format || offered.Width != mode.Width || offered.Height != mode.Height) continue;
        char text[kModeTextLength];
        RefreshText(text, offered.RefreshRate);
        if (HasItemText(CTL_REFRESH, text)) continue;
        AddItem(CTL_REFRESH, static_cast<LPARAM>(offered.RefreshRate), text);
        if (offered.RefreshRate == mode.RefreshRate)
            SelectItemByData(CTL_REFRESH, static_cast<LPARAM>(offered.RefreshRate));
    }
    KeepOrFirst(CTL_REFRESH);
}

void CSettingsDialog::RefreshPicked() {
    // In windowed mode the rate belongs to the desktop and is not copied into the fullscreen
    // block.
    if (!pendingSettings.windowed)
        pendingSettings.fsDisplayMode.RefreshRate = static_cast<UINT>(SelectedData(CTL_REFRESH));
}

// Finds the combination that fits the mode, display format and back-buffer format, makes it
// current, and refills the three lists that depend on it directly: depth format, vertex processing
// and present interval. Sample types follow from the depth selection.
void CSettingsDialog::BackBufferFormatPicked() {
    auto* device = reinterpret_cast<DeviceRecord*>(SelectedData(CTL_DEVICE));
    const auto adapterFormat = static_cast<D3DFORMAT>(SelectedData(CTL_ADAPTER_FORMAT));
    const auto backBufferFormat = static_cast<D3DFORMAT>(SelectedData(CTL_BACKBUFFER_FORMAT));
    if (device == nullptr) return;
    FormatCombo* combo = nullptr;
    // The second loop condition ends the search at the first match.
    for (UINT i = 0; i < device->combos->Length() && combo == nullptr; ++i) {
        FormatCombo* candidate = ElementAs<FormatCombo>(device->combos, i);
        if (candidate->windowed == pendingSettings.windowed && candidate->adapterFormat == adapterFormat &&
            candidate->backBufferFormat == backBufferFormat)
            combo = candidate;
    }
    // Without a match the previous combination and the dependent lists stay as they are.
    if (combo == nullptr) return;
    (pendingSettings.windowed ? pendingSettings.winCombo : pendingSettings.fsCombo) = combo;

    ClearItems(CTL_DEPTH_FORMAT);
    if (deviceList->needsDepthBuffer) {
        for (UINT i = 0; i < combo->depthFormats->Length(); ++i) {
            const D3DFORMAT depth = *ElementAs<D3DFORMAT>(combo->depthFormats, i);
            AddItem(CTL_DEPTH_FORMAT, depth, FormatName(depth, true));
            if (depth == pendingSettings.CurrentDepthFormat()) SelectItemByData(CTL_DEPTH_FORMAT, depth);
        }
        KeepOrFirst(CTL_DEPTH_FORMAT);
    } else {
        EnableWindow(GetDlgItem(dialogWindow, CTL_DEPTH_FORMAT), FALSE);
        AddItem(CTL_DEPTH_FORMAT, 0, "(not used)");
        // Even the placeholder is selected through the usual path, because its notification is
        // what makes DepthFormatPicked fill the sample types.
        SelectItemByIndex(CTL_DEPTH_FORMAT, 0);
    }

    ClearItems(CTL_VERTEX_PROCESSING);
    for (UINT i = 0; i < combo->vpModes->Length(); ++i) {
        const VertexProcessingMode mode = *ElementAs<VertexProcessingMode>(combo->vpModes, i);
        AddItem(CTL_VERTEX_PROCESSING, mode, VertexProcessingText(mode));
        if (mode == pendingSettings.CurrentVertexProcessing()) SelectItemByData(CTL_VERTEX_PROCESSING, mode);
    }
    KeepOrFirst(CTL_VERTEX_PROCESSING);

    ClearItems(CTL_PRESENT_INTERVAL);
    for (UINT i = 0; i < combo->intervals->Length(); ++i) {
        const DWORD interval = *ElementAs<DWORD>(combo->intervals, i);
        AddItem(CTL_PRESENT_INTERVAL, static_cast<LPARAM>(interval), PresentIntervalText(interval));
        if (interval == pendingSettings.CurrentPresentInterval())
            SelectItemByData(CTL_PRESENT_INTERVAL, static_cast<LPARAM>(interval));
    }
    KeepOrFirst(CTL_PRESENT_INTERVAL);
}

void CSettingsDialog::DepthFormatPicked() {
    const auto depth = static_cast<D3DFORMAT>(SelectedData(CTL_DEPTH_FORMAT));
    // Without a depth buffer the item's 0 is only a placeholder, so the stored depth format is
    // left alone.
    if (deviceList->needsDepthBuffer) pendingSettings.SetCurrentDepthFormat(depth);
    const FormatCombo* combo = pendingSettings.CurrentCombo();
    if (combo == nullptr) return;
    ClearItems(CTL_SAMPLE_TYPE);
    for (UINT i = 0; i < combo->sampleTypes->Length(); ++i) {
        const auto type = *ElementAs<D3DMULTISAMPLE_TYPE>(combo->sampleTypes, i);
        // Built as the conflict list stores it: two 4-byte enumerations without padding, so the
        // bytewise comparison is exact. If D3DFMT_D16 conflicts with four samples, that sample
        // type is missing only while D16 is selected.
        const DepthMultisampleConflict pair{depth, type};
        if (combo->conflicts->Includes(&pair)) continue;
        AddItem(CTL_SAMPLE_TYPE, type, SampleTypeText(type));
        if (type == pendingSettings.CurrentSampleType()) SelectItemByData(CTL_SAMPLE_TYPE, type);
    }
    KeepOrFirst(CTL_SAMPLE_TYPE);
}

void CSettingsDialog::SampleTypePicked() {
    const auto type = static_cast<D3DMULTISAMPLE_TYPE>(SelectedData(CTL_SAMPLE_TYPE));
    pendingSettings.SetCurrentSampleType(type);
    const FormatCombo* combo = pendingSettings.CurrentCombo();
    if (combo == nullptr) return;
    // Stays 0 if the type is not in the combination, which leaves the quality list empty.
    DWORD levels = 0;
    for (UINT i = 0; i < combo->sampleTypes->Length(); ++i) {
        if (*ElementAs<D3DMULTISAMPLE_TYPE>(combo->sampleTypes, i) == type) {
            // The two lists run in parallel, so the index found among the types also picks the
            // number of quality levels.
            levels = *ElementAs<DWORD>(combo->sampleQualities, i);
            break;
        }
    }
    ClearItems(CTL_SAMPLE_QUALITY);
    // Levels count from zero: with three levels the list offers 0, 1 and 2, and 3 would already be
    // out of range.
    for (DWORD level = 0; level < levels; ++level) {
        char text[kModeTextLength];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(level));
        AddItem(CTL_SAMPLE_QUALITY, static_cast<LPARAM>(level), text);
        if (level == pendingSettings.CurrentSampleQuality())
            SelectItemByData(CTL_SAMPLE_QUALITY, static_cast<LPARAM>(level));
    }
    KeepOrFirst(CTL_SAMPLE_QUALITY);
}

// Last step of the cascade after the sample type; it only stores the level, as no other list
// depends on it.
void CSettingsDialog::SampleQualityPicked() {
    pendingSettings.SetCurrentSampleQuality(static_cast<DWORD>(SelectedData(CTL_SAMPLE_QUALITY)));
}

// Stores the mode carried as item data. The list was filled from the combination's own modes, so a
// selected item is one the combination offers.
void CSettingsDialog::VertexProcessingPicked() {
    pendingSettings.SetCurrentVertexProcessing(static_cast<VertexProcessingMode>(SelectedData(CTL_VERTEX_PROCESSING)));
}

void CSettingsDialog::PresentIntervalPicked() {
    // The cast back to DWORD restores the exact code: D3DPRESENT_INTERVAL_IMMEDIATE has the top
    // bit set and is negative as a 32-bit LPARAM.
    pendingSettings.SetCurrentPresentInterval(static_cast<DWORD>(SelectedData(CTL_PRESENT_INTERVAL)));
}
