// The system's window classes exist from the start, as on Windows: a program
// creates a static, button, edit, combo box, list box or scroll bar by name
// before any dialog has run, in any spelling of the name.
#include <windows.h>

#include "headless_host.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemClasses, ExistBeforeTheFirstDialog) {
    umbra_test::StartHeadlessHost(nullptr);
    HWND parent = umbra_test::CreateTestWindow({.className = "Parent", .style = WS_OVERLAPPEDWINDOW});
    ASSERT_NE(parent, nullptr);
    for (const char* name : {"static", "BUTTON", "Edit", "combobox", "LISTBOX", "ScrollBar"}) {
        WNDCLASSA info{};
        EXPECT_TRUE(GetClassInfoA(nullptr, name, &info)) << name;
        HWND control =
            CreateWindowA(name, "text", WS_CHILD | WS_VISIBLE, 0, 0, 60, 20, parent, nullptr, nullptr, nullptr);
        EXPECT_NE(control, nullptr) << name;
        if (control) {
            char text[8] = {};
            GetWindowTextA(control, text, sizeof text);
            EXPECT_STREQ(text, "text") << name;
            UpdateWindow(control);
            DestroyWindow(control);
        }
    }
    DestroyWindow(parent);
}

}  // namespace
