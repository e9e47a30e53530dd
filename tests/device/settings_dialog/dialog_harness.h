// Running the settings dialog on the headless host and looking inside it: a
// scripted user, a dialog procedure that hands every message to the dialog
// object and, at each OK press, first records what every list and radio button
// shows. The first OK presses only record; the last one also ends the dialog.
#pragma once

#include "device/settings_dialog.h"
#include "headless_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace dialog_test {

// The two vectors run in parallel: entry i of `texts` and entry i of `data` describe the same list
// row. `selected` is an index into both, or -1 when the list has no selection, which is also the
// value CB_GETCURSEL reports then.
struct ListState {
    std::vector<std::string> texts;
    std::vector<UINT_PTR> data;
    int selected = -1;
    bool enabled = false;

    // Index 0 is a real selection, so the test is >= 0; a negative index gives an empty string and
    // never reaches the vector.
    std::string SelectedText() const { return selected >= 0 ? texts[static_cast<size_t>(selected)] : ""; }
    // A result of 0 can mean either no selection or a row whose data is 0; `selected` tells the
    // two apart.
    UINT_PTR SelectedData() const { return selected >= 0 ? data[static_cast<size_t>(selected)] : 0; }
};

// A snapshot by value: the control texts and states are copied out, so a test can read them after
// the dialog window is gone.
struct Shot {
    std::map<int, ListState> lists;
    bool windowedChecked = false, fullscreenChecked = false;
    bool windowedEnabled = false, fullscreenEnabled = false;
    DeviceSettings pending{};

    // `at` throws for an id that TakeShot did not record, so a mistyped control id cannot pass as
    // an empty list.
    const ListState& operator[](int id) const { return lists.at(id); }
};

inline Shot TakeShot(HWND dialog, const CSettingsDialog& owner) {
    Shot shot;
    for (int id :
         {CTL_ADAPTER, CTL_DEVICE, CTL_ADAPTER_FORMAT, CTL_RESOLUTION, CTL_REFRESH, CTL_BACKBUFFER_FORMAT,
          CTL_DEPTH_FORMAT, CTL_SAMPLE_TYPE, CTL_SAMPLE_QUALITY, CTL_VERTEX_PROCESSING, CTL_PRESENT_INTERVAL}) {
        // The indexing creates the entry, so a list without rows is still present in the shot,
        // with empty vectors.
        ListState& list = shot.lists[id];
        const auto count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
        for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
            // CB_GETLBTEXT is given no buffer size, so a row's text has to fit here together with
            // its terminating zero.
            char text[512] = "";
            SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            list.texts.push_back(text);
            list.data.push_back(static_cast<UINT_PTR>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, i, 0)));
        }
        list.selected = static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
        list.enabled = IsWindowEnabled(GetDlgItem(dialog, id));
    }
    shot.windowedChecked = IsDlgButtonChecked(dialog, CTL_WINDOWED) == BST_CHECKED;
    shot.fullscreenChecked = IsDlgButtonChecked(dialog, CTL_FULLSCREEN) == BST_CHECKED;
    shot.windowedEnabled = IsWindowEnabled(GetDlgItem(dialog, CTL_WINDOWED));
    shot.fullscreenEnabled = IsWindowEnabled(GetDlgItem(dialog, CTL_FULLSCREEN));
    shot.pending = owner.pendingSettings;
    return shot;
}

// DialogBoxParamA passes 0 as its parameter below, so Inspector finds the dialog object through
// this pointer. It has to be set before the window is created, because messages arrive during
// creation.
inline CSettingsDialog* inspected = nullptr;
inline std::vector<Shot> shots;
inline size_t shotsWanted = 1;

inline INT_PTR CALLBACK Inspector(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // The shot is taken before the message is passed on, while the controls still exist and
        // show what the user is confirming.
        shots.push_back(TakeShot(window, *inspected));
        // TRUE marks the message as handled, so the dialog object never hears of this OK and stays
        // open. With two shots wanted, the first press gives size 1 and stops here; the second
        // gives size 2 and goes on to the object.
        if (shots.size() < shotsWanted) return TRUE;
    }
    return inspected->OnDialogMessage(window, message, wParam, lParam);
}

// Points the headless host at a fresh script; returns the script's path.
inline std::string UseScript(const std::string& lines) {
    return umbra_test::StartHeadlessScript("settings_dialog_", lines);
}

// Runs the dialog through the inspector until the `wanted`-th OK press.
inline INT_PTR Inspect(CSettingsDialog& dialog, size_t wanted) {
    inspected = &dialog;
    // Clearing matters because Inspector compares the number of shots with the wanted count;
    // leftovers from an earlier run would let the first OK through too soon.
    shots.clear();
    shotsWanted = wanted;
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS_DIALOG), nullptr, Inspector, 0);
}

inline void ExpectSameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b, const char* what) {
    EXPECT_EQ(a.Width, b.Width) << what;
    EXPECT_EQ(a.Height, b.Height) << what;
    EXPECT_EQ(a.RefreshRate, b.RefreshRate) << what;
    EXPECT_EQ(a.Format, b.Format) << what;
}

// Adapters, devices and combinations are compared as pointers, so both settings must come from the
// same enumerator. The checks are EXPECTs, so one run reports every field that differs.
inline void ExpectSameSettings(const DeviceSettings& a, const DeviceSettings& b) {
    EXPECT_EQ(a.windowed, b.windowed);
    EXPECT_EQ(a.winAdapter, b.winAdapter);
    EXPECT_EQ(a.winDevice, b.winDevice);
    EXPECT_EQ(a.winCombo, b.winCombo);
    ExpectSameMode(a.winDisplayMode, b.winDisplayMode, "windowed mode");
    EXPECT_EQ(a.winDepthFormat, b.winDepthFormat);
    EXPECT_EQ(a.winSampleType, b.winSampleType);
    EXPECT_EQ(a.winSampleQuality, b.winSampleQuality);
    EXPECT_EQ(a.winVertexProcessing, b.winVertexProcessing);
    EXPECT_EQ(a.winPresentInterval, b.winPresentInterval);
    EXPECT_EQ(a.fsAdapter, b.fsAdapter);
    EXPECT_EQ(a.fsDevice, b.fsDevice);
    EXPECT_EQ(a.fsCombo, b.fsCombo);
    ExpectSameMode(a.fsDisplayMode, b.fsDisplayMode, "fullscreen mode");
    EXPECT_EQ(a.fsDepthFormat, b.fsDepthFormat);
    EXPECT_EQ(a.fsSampleType, b.fsSampleType);
    EXPECT_EQ(a.fsSampleQuality, b.fsSampleQuality);
    EXPECT_EQ(a.fsVertexProcessing, b.fsVertexProcessing);
    EXPECT_EQ(a.fsPresentInterval, b.fsPresentInterval);
}

// Script pieces: Alt with a mnemonic letter, and the OK press.
inline std::string Alt(char letter) {
    // The leading std::string turns the + with a char into concatenation; with a bare literal it
    // would be pointer arithmetic.
    return std::string("key down VK_MENU\nkey ") + letter + "\nkey up VK_MENU\nwait 2\n";
}
inline const std::string kOk = "wait 2\nkey VK_RETURN\nwait 2\n";

}  // namespace dialog_test
