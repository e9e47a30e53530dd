// Scripts for the headless host, one file per running test so that test
// programs running side by side never share one.
#pragma once

#include "headless_host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace umbra_test {

// Writes `lines` to a script file named `prefix` + the running test's name,
// starts the headless host on it (see StartHeadlessHost) and returns its path.
inline std::string StartHeadlessScript(const std::string& prefix, const std::string& lines,
                                       const char* displays = nullptr) {
    const std::string path = ::testing::TempDir() + "/" + prefix +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".script";
    std::ofstream(path) << lines;
    StartHeadlessHost(path.c_str(), displays);
    return path;
}

}  // namespace umbra_test
