#pragma once

// A scan made as a user whom permissions bind, for the tests of folders
// closed to such a user.

#include "scan_helpers.h"
#include "unprivileged.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

// Scans `root` to its end as runUnprivileged's user, lets `check` note what
// is wrong with the finished scan and expects nothing to be. Skips the test
// when the privileges cannot be dropped: root may read every folder.
inline void expectUnprivilegedScan(const std::string& root,
                                   const std::function<void(ScanState& state, Failures& f)>& check) {
    const auto failures = runUnprivileged([&root, &check] {
        Failures f;
        ScanState state;
        scan_helpers::scanToEnd(state, root);
        check(state, f);
        return f.text;
    });
    if (!failures) {
        GTEST_SKIP() << "cannot run as an unprivileged user, and root may read every folder";
    }
    EXPECT_EQ(*failures, "");
}
