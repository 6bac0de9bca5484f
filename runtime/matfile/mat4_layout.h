// The MAT level-4 record header as it lies in a file: five little-endian
// int32 (type, mrows, ncols, imagf, namlen), 20 bytes, before the name.
#pragma once

#include <cstdint>

constexpr int Mat4HeaderBytes = 20;

// Type codes of the records the writers produce: M 0 (IEEE little-endian),
// P the precision, T 1 for text.
constexpr int32_t Mat4DoubleCode = 0;
constexpr int32_t Mat4FloatCode = 10;
constexpr int32_t Mat4IntegerCode = 20;
constexpr int32_t Mat4CharCode = 51;

// Slots of AmatOutput::matHeader.
enum Mat4HeaderSlot : int {
    Mat4Type = 0,
    Mat4Mrows = 1,
    Mat4Ncols = 2,
    Mat4Imagf = 3,
    Mat4Namlen = 4
};

struct Mat4Header {
    int32_t type;
    int32_t mrows;
    int32_t ncols;
    int32_t imagf;
    int32_t namlen;
};

inline int32_t mat4DecodeInt(const unsigned char* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

inline Mat4Header mat4DecodeHeader(const unsigned char* bytes)
{
    return Mat4Header{mat4DecodeInt(bytes), mat4DecodeInt(bytes + 4), mat4DecodeInt(bytes + 8),
                      mat4DecodeInt(bytes + 12), mat4DecodeInt(bytes + 16)};
}

inline void mat4EncodeHeader(const int32_t* fields, unsigned char* bytes)
{
    for (int k = 0; k < 5; ++k) {
        const uint32_t v = static_cast<uint32_t>(fields[k]);
        bytes[4 * k] = static_cast<unsigned char>(v);
        bytes[4 * k + 1] = static_cast<unsigned char>(v >> 8);
        bytes[4 * k + 2] = static_cast<unsigned char>(v >> 16);
        bytes[4 * k + 3] = static_cast<unsigned char>(v >> 24);
    }
}
