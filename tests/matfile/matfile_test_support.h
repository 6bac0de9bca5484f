// Test helpers for the matrix-file library: a folder of the test's own for
// the files it writes, and inputs and outputs opened on them the way the
// library's open routines leave them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <deque>
#include <vector>

#include "matfile/amat_records.h"
#include "matfile/matrix_reader.h"
#include "scratch_dir.h"

// A folder of the test's own in the run's temporary folder, removed with
// everything in it at the end of the test.
class MatfileTest : public ::testing::Test {
protected:
    std::string folder;
    std::vector<std::string> written;
    std::vector<std::FILE*> opened;

    void SetUp() override
    {
        std::string pattern = scratchDir() + "matfile_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder = buffer.data();
        std::snprintf(messageBuffer, MessageBufferSize, "No message.");
    }

    void TearDown() override
    {
        for (std::FILE* fp : opened)
            std::fclose(fp);
        for (const std::string& path : written)
            std::remove(path.c_str());
        rmdir(folder.c_str());
    }

    std::string path(const std::string& name)
    {
        std::string p = folder + "/" + name;
        written.push_back(p);
        return p;
    }

    // Writes content as it stands (binary mode: no translation).
    std::string writeFile(const std::string& name, const std::string& content)
    {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    static std::string readFile(const std::string& p)
    {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::FILE* openFile(const std::string& p, const char* mode)
    {
        std::FILE* fp = std::fopen(p.c_str(), mode);
        if (fp)
            opened.push_back(fp);
        return fp;
    }

    void closeFile(std::FILE* fp)
    {
        for (auto& f : opened)
            if (f == fp)
                f = nullptr;
        std::erase(opened, nullptr);
        std::fclose(fp);
    }

    // A text input on the file, positioned right after its "#1", as opening
    // a text file leaves it. fileName is the library's usual copy.
    AmatInput openText(const std::string& p)
    {
        AmatInput in{};
        in.fp = openFile(p, "r");
        EXPECT_NE(in.fp, nullptr) << p;
        if (in.fp) {
            EXPECT_EQ(std::getc(in.fp), '#');
            EXPECT_EQ(std::getc(in.fp), '1');
        }
        in.fileName = const_cast<char*>(fileNames.emplace_back(p).c_str());
        return in;
    }

    AmatInput textInput(const std::string& name, const std::string& content)
    {
        return openText(writeFile(name, content));
    }

    // A text output on a new file, as opening one for row-wise writing
    // leaves it (bstruct binTrans, a named file).
    AmatOutput openTextOutput(const std::string& p)
    {
        AmatOutput out{};
        out.fp = openFile(p, "w");
        EXPECT_NE(out.fp, nullptr) << p;
        out.format = textFormat;
        out.bstruct = binTrans;
        out.isFile = 1;
        out.fileName = const_cast<char*>(fileNames.emplace_back(p).c_str());
        return out;
    }

    static std::string message() { return messageBuffer; }

private:
    std::deque<std::string> fileNames;  // stable addresses for the inputs' fileName
};

// Reads the next matrix with the requirements of m; m owns what it gets.
struct ReadMatrix {
    AmatMatrix m{};
    int status = -1;
    ~ReadMatrix() { amatMatrixFree(&m); }
    double at(int32_t i, int32_t j) const
    {
        size_t k = static_cast<size_t>(i) + static_cast<size_t>(m.nrow) * static_cast<size_t>(j);
        switch (m.type) {
        case integerMatrix: return static_cast<const int32_t*>(m.data)[k];
        case realMatrix: return static_cast<const float*>(m.data)[k];
        case doubleMatrix: return static_cast<const double*>(m.data)[k];
        case doubleRowMatrix: return static_cast<double* const*>(m.data)[i][j];
        default: return 0;
        }
    }
    const char* row(int32_t i) const { return static_cast<char* const*>(m.data)[i]; }
};
