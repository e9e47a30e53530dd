// Modal dialogs on the headless host: the settings template opens with its
// controls, the keyboard works as in a Windows dialog (Tab, group arrows,
// Enter, Esc, Alt+mnemonic, Alt+Down on a list), combo boxes notify exactly
// for the user's changes, and the template reader refuses cut-off input.
#include <windows.h>

#include "dialog_template.h"
#include "headless_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> events;
RECT adapterList{};  // the adapter list in the dialog's client coordinates
int adapterItemHeight = 0;

enum : int { kAdapter = 1002, kDevice = 1000, kWindowed = 1016, kFullscreen = 1018, kDepth = 1008 };

INT_PTR CALLBACK Recorder(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        events.push_back("init");
        for (const char* text : {"first", "second", "third"}) {
            LRESULT i = SendDlgItemMessageA(dialog, kAdapter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            SendDlgItemMessageA(dialog, kAdapter, CB_SETITEMDATA, i, 100 + i);
        }
        SendDlgItemMessageA(dialog, kAdapter, CB_SETCURSEL, 0, 0);
        GetWindowRect(GetDlgItem(dialog, kAdapter), &adapterList);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&adapterList), 2);
        adapterItemHeight = static_cast<int>(SendDlgItemMessageA(dialog, kAdapter, CB_GETITEMHEIGHT, 0, 0));
        CheckRadioButton(dialog, kWindowed, kFullscreen, kWindowed);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            LRESULT sel = SendDlgItemMessageA(dialog, LOWORD(wParam), CB_GETCURSEL, 0, 0);
            events.push_back("selchange " + std::to_string(LOWORD(wParam)) + " " + std::to_string(sel));
        } else if (LOWORD(wParam) == kWindowed || LOWORD(wParam) == kFullscreen) {
            events.push_back("radio " + std::to_string(LOWORD(wParam)));
        }
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            events.push_back(std::string("fullscreen ") + (IsDlgButtonChecked(dialog, kFullscreen) ? "1" : "0"));
            EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    default: return FALSE;
    }
}

struct Dialog : ::testing::Test {
    HWND owner = nullptr;
    void TearDown() override {
        if (owner) DestroyWindow(owner);
    }
    void SetUpHost(const std::string& script) {
        if (owner) DestroyWindow(owner);
        umbra_test::StartHeadlessScript("dialog_", script);
        owner = umbra_test::CreateTestWindow({.className = "Owner", .title = "owner", .width = 640, .height = 480});
        ASSERT_TRUE(owner);
        events.clear();
    }
    INT_PTR Run() { return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), owner, Recorder, 0); }
};

TEST_F(Dialog, EnterAcceptsAndProgramSelectionsSendNothing) {
    SetUpHost("wait 3\nkey VK_RETURN\nwait 3\n");
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(events, (std::vector<std::string>{"init", "fullscreen 0"}));
}

TEST_F(Dialog, EscapeAndCloseButtonCancel) {
    SetUpHost("wait 3\nkey VK_ESCAPE\nwait 3\n");
    EXPECT_EQ(Run(), IDCANCEL);
    SetUpHost("wait 3\nclose\nwait 3\n");
    EXPECT_EQ(Run(), IDCANCEL);
}

TEST_F(Dialog, ArrowOnTheFocusedListChangesItOnceAndTellsTheDialog) {
    // The adapter list is the first tab stop, so it has the focus.
    SetUpHost("wait 3\nkey VK_DOWN\nwait 2\nkey VK_DOWN\nwait 2\nkey VK_DOWN\nwait 2\nkey VK_RETURN\n");
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(events, (std::vector<std::string>{"init", "selchange 1002 1", "selchange 1002 2", "fullscreen 0"}));
}

TEST_F(Dialog, AltDownOpensTheListAndEnterTakesTheHighlightedItem) {
    SetUpHost(
        "wait 3\nkey down VK_MENU\nkey VK_DOWN\nkey up VK_MENU\nwait 2\nkey VK_DOWN\nkey VK_DOWN\n"
        "wait 2\nkey VK_RETURN\nwait 2\nkey VK_RETURN\n");
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(events, (std::vector<std::string>{"init", "selchange 1002 2", "fullscreen 0"}));
}

TEST_F(Dialog, TabOnAnOpenListTakesTheHighlightedItemAndMovesOn) {
    // Tab closes the adapter list on its second item and moves to the device
    // list; the next Tab reaches the radio buttons, where Down checks Fullscreen.
    SetUpHost(
        "wait 3\nkey down VK_MENU\nkey VK_DOWN\nkey up VK_MENU\nwait 2\nkey VK_DOWN\nwait 1\nkey VK_TAB\n"
        "wait 2\nkey VK_TAB\nwait 1\nkey VK_DOWN\nwait 2\nkey VK_RETURN\n");
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(events, (std::vector<std::string>{"init", "selchange 1002 1", "radio 1018", "fullscreen 1"}));
}

TEST_F(Dialog, MnemonicAndArrowsCheckTheOtherRadioButtonOfTheGroup) {
    // Alt+W focuses "&Windowed"; Down moves to "&Fullscreen" in the same group and checks it.
    SetUpHost("wait 3\nkey down VK_MENU\nkey W\nkey up VK_MENU\nwait 2\nkey VK_DOWN\nwait 2\nkey VK_RETURN\n");
    EXPECT_EQ(Run(), IDOK);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back(), "fullscreen 1");
}

TEST_F(Dialog, ALetterAloneIsAMnemonicWhereTheFocusTakesNoCharacters) {
    // Alt+W puts the focus on the "&Windowed" button; F alone then checks "&Fullscreen".
    SetUpHost("wait 3\nkey down VK_MENU\nkey W\nkey up VK_MENU\nwait 2\nkey F\nwait 2\nkey VK_RETURN\n");
    EXPECT_EQ(Run(), IDOK);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back(), "fullscreen 1");
    // On the adapter list the letter is the list's own.
    SetUpHost("wait 3\nkey F\nwait 2\nkey VK_RETURN\n");
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(events.back(), "fullscreen 0");
}

TEST_F(Dialog, TabWalksTheTabStopsInTemplateOrder) {
    // Adapter list → device list (empty: Down there says nothing) → the checked
    // radio button, where Down checks the next one of its group.
    SetUpHost(
        "wait 3\nkey VK_TAB\nwait 1\nkey VK_DOWN\nwait 1\nkey VK_TAB\nwait 1\nkey VK_DOWN\nwait 2\nkey VK_RETURN\n");
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(events, (std::vector<std::string>{"init", "radio 1018", "fullscreen 1"}));
}

TEST_F(Dialog, AClickOpensTheListAndAClickOnAnItemChoosesIt) {
    // A first run only learns where the list lies; the same layout comes back.
    SetUpHost("wait 2\nkey VK_ESCAPE\n");
    Run();
    const int x = (adapterList.left + adapterList.right) / 2;
    const int box = (adapterList.top + adapterList.bottom) / 2;
    const int third = adapterList.bottom + 1 + 2 * adapterItemHeight + adapterItemHeight / 2;  // below its border
    auto click = [&](int y) {
        return "mouse move " + std::to_string(x) + " " + std::to_string(y) + "\nmouse down left " + std::to_string(x) +
               " " + std::to_string(y) + "\nmouse up left " + std::to_string(x) + " " + std::to_string(y) +
               "\nwait 2\n";
    };
    SetUpHost("wait 2\n" + click(box) + click(third) + "key VK_RETURN\n");
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(events, (std::vector<std::string>{"init", "selchange 1002 2", "fullscreen 0"}));
}

TEST(DialogTemplate, EveryCutOffLengthIsRefused) {
    HRSRC info = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), RT_DIALOG);
    ASSERT_TRUE(info);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, info)));
    DWORD size = SizeofResource(nullptr, info);
    umbra::win32::DialogTemplate t;
    ASSERT_TRUE(umbra::win32::ParseDialogTemplate({bytes, size}, &t));
    EXPECT_EQ(t.caption, "Direct3D Settings");
    EXPECT_EQ(t.faceName, "MS Shell Dlg");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.cx, 289);
    EXPECT_EQ(t.cy, 302);
    ASSERT_EQ(t.items.size(), 29u);
    EXPECT_EQ(t.items[2].className, "COMBOBOX");
    EXPECT_EQ(t.items[2].id, 1002);
    EXPECT_EQ(t.items.back().text, "Cancel");
    // The last item's strings end two bytes before the template does (its
    // extra-data count); any shorter input must be refused.
    for (DWORD n = 0; n + 2 < size; ++n)
        EXPECT_FALSE(umbra::win32::ParseDialogTemplate({bytes, n}, &t)) << "length " << n;
}

}  // namespace
