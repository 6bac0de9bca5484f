// Building MAT level-4 records byte by byte for the reader's tests, and
// inputs opened on them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "matfile/amat_open.h"
#include "matfile_test_support.h"

template <typename T> std::string bytesOf(const std::vector<T>& values)
{
    std::string s(values.size() * sizeof(T), '\0');
    if (!values.empty())
        std::memcpy(s.data(), values.data(), s.size());
    return s;
}

inline std::string int32Bytes(int32_t v)
{
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k)
        s[k] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
    return s;
}

// The 20 header bytes alone.
inline std::string mat4Header(int32_t type, int32_t mrows, int32_t ncols, int32_t namlen)
{
    return int32Bytes(type) + int32Bytes(mrows) + int32Bytes(ncols) + int32Bytes(0) + int32Bytes(namlen);
}

// A record: header, namlen bytes of name (the text and its NUL unless
// namlen says otherwise), then the payload.
inline std::string mat4Record(int32_t type, int32_t mrows, int32_t ncols, const std::string& name,
                              const std::string& payload, int32_t namlen = -1000)
{
    if (namlen == -1000)
        namlen = static_cast<int32_t>(name.size() + 1);
    std::string s = int32Bytes(type) + int32Bytes(mrows) + int32Bytes(ncols) + int32Bytes(0) + int32Bytes(namlen);
    s += name;
    if (static_cast<int64_t>(name.size()) < namlen)
        s += std::string(static_cast<size_t>(namlen) - name.size(), '\0');
    return s + payload;
}

// The bytes of a committed golden file.
inline std::string goldenBytes(const std::string& name)
{
    std::ifstream f(std::string(PLOVIX_MATFILE_FIXTURES) + "/mat4/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Mat4Test : public MatfileTest {
protected:
    AmatInput in{};

    void TearDown() override
    {
        amatClose(&in);
        MatfileTest::TearDown();
    }

    // Opens bytes as a file without class matrix; binTrans as the class
    // matrix of a transposed file would set it.
    void openBytes(const std::string& bytes, int binTrans = 0, const std::string& name = "in.mat")
    {
        amatClose(&in);
        const std::string file = writeFile(name, bytes);
        ASSERT_EQ(amatOpen(file.c_str(), "NoClass", nullptr, &in), 0) << message();
        ASSERT_EQ(in.format, binaryFormat);
        in.binTrans = binTrans;
    }

    std::string fileName() const { return in.fileName ? in.fileName : ""; }
};
