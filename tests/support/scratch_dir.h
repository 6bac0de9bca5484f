// One temporary folder per test process for the files that tests write
// (results, traces, captured output, copies of blocks). It is made on first
// use under the test temporary folder (TEST_TMPDIR, TMPDIR or /tmp) and
// removed when the process ends with every test passed. When a test failed
// it is kept and its path printed, so that the files can be looked at.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace scratch_detail {

class Cleanup final : public testing::EmptyTestEventListener {
public:
    explicit Cleanup(std::string dir) : dir_(std::move(dir)) {}

    void OnTestEnd(const testing::TestInfo& test) override
    {
        if (test.result()->Failed())
            std::fprintf(stderr, "Files of %s.%s kept in %s\n", test.test_suite_name(), test.name(),
                         dir_.c_str());
    }

    void OnTestProgramEnd(const testing::UnitTest& unit) override
    {
        if (unit.Failed()) {
            std::fprintf(stderr, "Test files kept in %s\n", dir_.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

private:
    std::string dir_;
};

inline std::string make()
{
    std::string path = testing::TempDir() + "plovix-test-XXXXXX";
    if (!mkdtemp(path.data())) {
        ADD_FAILURE() << "cannot make a temporary folder from " << path << ": " << std::strerror(errno);
        return testing::TempDir();
    }
    // Shown by ctest only for a failing test, also one that crashed before
    // the folder could be reported at the end. On standard error, so that a
    // test capturing standard output never sees it.
    std::fprintf(stderr, "Test files in %s\n", path.c_str());
    testing::UnitTest::GetInstance()->listeners().Append(new Cleanup(path));
    return path + "/";
}

}  // namespace scratch_detail

// The process's temporary folder, ending with '/'.
inline const std::string& scratchDir()
{
    static const std::string dir = scratch_detail::make();
    return dir;
}
