// Test helpers for the data-file cache and the model-array readers and
// writers: an armed error trap with the text it printed, the count of open
// file descriptors, a current folder of the test's own, MAT level-4 records
// built byte by byte, and the scipy peer run on written files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "core/block_state.h"
#include "matfile/message_buffer.h"
#include "modellib/temp_pools.h"
#include "open_descriptors.h"
#include "scratch_dir.h"
#include "trap_harness.h"

// What errorTrap printed for body after its time line, exactly; "(no trap)"
// when body returned.
template <class F>
std::string trapText(F&& body)
{
    std::string text;
    if (!trappedText(body, &text)) return "(no trap)";
    if (text.rfind(kTrapTimeLine, 0) != 0) return "(no time line) " + text;
    return text.substr(std::strlen(kTrapTimeLine));
}

inline std::string fileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string fixturePath(const std::string& name)
{
    return std::string(PLOVIX_DATA_FIXTURES) + "/data_files/" + name;
}

// Writes bytes as they stand to name (relative to the current folder), making
// its folders.
inline void writeFile(const std::string& name, const std::string& bytes)
{
    std::filesystem::path p(name);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(name, std::ios::binary) << bytes;
}

inline void copyFixture(const std::string& fixture, const std::string& name)
{
    writeFile(name, fileContents(fixturePath(fixture)));
}

// A folder of the test's own, current while the test runs, so that the data
// files the run-time names relative to it ("kxdata.mat", "<name>.mat") land
// there. Fresh pools and quiet driver state.
class DataFileTest : public ::testing::Test {
protected:
    std::string folder;
    std::string previous;

    void SetUp() override
    {
        std::string pattern = scratchDir() + "data_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        previous = std::filesystem::current_path().string();
        std::filesystem::current_path(folder);
        tempPoolsReset();
        logFlags = 0;
        currentTime = 0.0;
        errorHandlerArmed = 0;
        std::snprintf(messageBuffer, MessageBufferSize, "No message.");
    }

    void TearDown() override
    {
        errorHandlerArmed = 0;
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// MAT level-4 records built byte by byte, for files no peer writes (null
// rows, crafted headers).
struct Mat4Bytes {
    std::string bytes;

    void record(std::int32_t type, std::int32_t mrows, std::int32_t ncols, const std::string& name,
                const void* data, std::size_t size)
    {
        const std::int32_t header[5] = {type, mrows, ncols, 0, static_cast<std::int32_t>(name.size() + 1)};
        bytes.append(reinterpret_cast<const char*>(header), sizeof header);
        bytes.append(name.c_str(), name.size() + 1);
        bytes.append(static_cast<const char*>(data), size);
    }

    // Column-major values.
    void doubles(const std::string& name, std::int32_t rows, std::int32_t columns, const std::vector<double>& v)
    {
        record(0, rows, columns, name, v.data(), v.size() * sizeof(double));
    }

    void integers(const std::string& name, std::int32_t rows, std::int32_t columns,
                  const std::vector<std::int32_t>& v)
    {
        record(20, rows, columns, name, v.data(), v.size() * sizeof(std::int32_t));
    }

    // Rows of equal length, stored column after column as bytes (P 5).
    void chars(const std::string& name, const std::vector<std::string>& rows)
    {
        const std::size_t n = rows.empty() ? 0 : rows[0].size();
        std::string data;
        for (std::size_t c = 0; c < n; ++c)
            for (const std::string& row : rows) data.push_back(row[c]);
        record(51, static_cast<std::int32_t>(rows.size()), static_cast<std::int32_t>(n), name, data.data(),
               data.size());
    }
};

// What scipy reads from the files: one line per matrix, "name dtype rows x
// columns: values", numbers as hex floats and texts in quotes
// (fixtures/describe_mat4.py). Empty when the peer could not run.
inline std::string scipyDescribes(const std::vector<std::string>& files)
{
    std::string command = "/usr/bin/python3 " + std::string(PLOVIX_DATA_FIXTURES) + "/describe_mat4.py";
    for (const std::string& f : files) command += " '" + f + "'";
    command += " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(peer failed) " + text;
    return text;
}
