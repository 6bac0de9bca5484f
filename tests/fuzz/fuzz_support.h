// What the fuzz targets of the readers share: how a finding ends the run,
// files in memory that the readers open by path, storage of the caller's
// that a read must fill in place, and the straight reading of a file that a
// reading by name is held to.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "matfile/amat_records.h"
#include "matfile/matrix_reader.h"
#include "matfile/message_buffer.h"

namespace fuzz {

// A finding ends the run with what was found and the last message of the
// run-time, so that libFuzzer keeps the input that led to it.
[[noreturn]] inline void finding(const char* what)
{
    std::fprintf(stderr, "finding: %s\n%s\n", what, messageBuffer);
    std::abort();
}

// A file in memory under a path the readers can open; kept for the whole run
// and filled anew for each input.
struct MemoryFile {
    int fd = -1;
    char path[64] = {};
    explicit MemoryFile(const char* name)
    {
        fd = memfd_create(name, 0);
        if (fd < 0)
            finding("memfd_create");
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    }
    void fill(const uint8_t* data, size_t size) const
    {
        if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
            finding("memfd write");
    }
};

// Storage of the caller's for a read, chosen by three config bytes: the type
// (byte 0), rows and columns (bytes 1 and 2), each of 1 to 4.
struct CallerStorage {
    int32_t type = 0;
    int32_t rows = 0;
    int32_t cols = 0;
    void* data = nullptr;
};

inline CallerStorage lendStorage(const uint8_t* choice, AmatMatrix& m)
{
    static const int32_t types[] = {integerMatrix, realMatrix, doubleMatrix, charMatrix, doubleRowMatrix};
    CallerStorage s;
    s.type = types[choice[0] % 5];
    s.rows = choice[1] % 4 + 1;
    s.cols = choice[2] % 4 + 1;
    const size_t rows = static_cast<size_t>(s.rows), cols = static_cast<size_t>(s.cols);
    if (s.type == charMatrix) {
        s.data = std::calloc(rows, sizeof(char*));
    } else if (s.type == doubleRowMatrix) {
        auto** array = static_cast<double**>(std::calloc(rows, sizeof(double*)));
        for (size_t i = 0; i < rows; ++i)
            array[i] = static_cast<double*>(std::calloc(cols, sizeof(double)));
        s.data = array;
        m.capacity = s.rows;
    } else {
        s.data = std::calloc(rows * cols, 8);
    }
    m.type = s.type;
    m.nrow = s.rows;
    m.ncol = s.cols;
    m.data = s.data;
    return s;
}

// A read into storage of the caller's keeps it, and one that succeeds puts
// no more in it than it holds: a row array its rows, a block its elements (a
// matrix without elements fits any, whatever its dimensions).
inline void checkStorageKept(const AmatMatrix& m, int status, const CallerStorage& s)
{
    if (m.data != s.data)
        finding("storage of the caller's replaced");
    if (status != 0)
        return;
    const bool rowArray = s.type == charMatrix || s.type == doubleRowMatrix;
    if (rowArray ? m.nrow > s.rows : static_cast<int64_t>(m.nrow) * m.ncol > static_cast<int64_t>(s.rows) * s.cols)
        finding("more than the caller's storage holds");
}

// The caller releases what it supplied, and the rows a char read made.
inline void releaseStorage(const CallerStorage& s)
{
    if (s.type == charMatrix || s.type == doubleRowMatrix)
        amatFreeRows(static_cast<char**>(s.data), s.rows);
    else
        std::free(s.data);
}

// What reads of a file one after the other find, up to the first that
// fails: the names (their first AmatMaxNameLength characters) and row counts.
// A reading that asks for each name and passes some matrices over must meet
// the same matrices in the same places: a matrix that reads whole is passed
// over whole.
// An input over the file at path, opened as amatOpen leaves it once the
// format is known (no class matrix read): the harnesses reach the readers
// without the opening code in front of them.
inline AmatInput openRawInput(const char* path, const char* name, int format, int binTrans)
{
    std::FILE* fp = std::fopen(path, format == binaryFormat ? "rb" : "r");
    if (!fp)
        finding("open");
    AmatInput in{};
    in.fileName = const_cast<char*>(name);
    in.fp = fp;
    in.format = format;
    in.binTrans = binTrans;
    return in;
}

struct StraightReads {
    static constexpr int Most = 100;
    int count = 0;
    char names[Most][AmatMaxNameLength + 1] = {};
    int32_t rows[Most] = {};

    void read(const char* path, int format, int binTrans)
    {
        count = 0;
        AmatInput in = openRawInput(path, "straight", format, binTrans);
        std::FILE* const fp = in.fp;  // the readers may clear in.fp
        for (; count < Most; ++count) {
            AmatMatrix m{};
            if (amatGetMatrixReal(&in, &m, 0) != 0)
                break;
            std::snprintf(names[count], sizeof names[count], "%s", m.name);
            rows[count] = m.nrow;
            amatMatrixFree(&m);
        }
        std::fclose(fp);
    }

    // Passes over the matrix of name, the k-th name met, by asking for the
    // next name, which is the result (null where the reading ends).
    char* passOver(AmatInput& in, char* name, int k) const
    {
        check(k, name, -1);
        std::free(name);
        int end = 0;
        return amatGetName(&in, &end);
    }

    // The k-th name met, and the rows of the matrix read under it (or -1).
    void check(int k, const char* name, int32_t nrow) const
    {
        if (k >= count)
            return;
        if (std::strncmp(name, names[k], AmatMaxNameLength) != 0)
            finding("another name than the straight reading's");
        if (nrow >= 0 && nrow != rows[k])
            finding("other rows than the straight reading's");
    }
};

}  // namespace fuzz
