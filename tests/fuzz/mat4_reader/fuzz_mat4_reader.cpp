// Coverage-guided fuzzing of the MAT level-4 reader on arbitrary bytes.
//
// Input: four bytes that choose how the file is read, then the file's bytes.
// Config byte 0: bit 0 the transposed layout, bits 1-3 the mode (the file
// decides, requirements, name first, caller's storage, strip 0, resumed row
// matrix); bytes 1-3 the type and dimensions of a requirement, or where a
// growing file first stops; with the name first, byte 2 the matrices passed
// over by name (bit k: one before the read of round k mod 8), which must
// leave the names where reads one after the other find them. Every matrix
// read is checked against its record, written back with the binary writer of
// its type in the same layout and read again: binary numbers must come back
// bit for bit. Any crash, leak, sanitizer report or disagreement is a
// finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "matfile/amat_records.h"
#include "matfile/amat_writer.h"
#include "matfile/matrix_reader.h"

namespace {

using fuzz::finding;
using fuzz::MemoryFile;

MemoryFile& sourceFile()
{
    static MemoryFile file("mat4-source");
    return file;
}

MemoryFile& echoFile()
{
    static MemoryFile file("mat4-echo");
    return file;
}

size_t elementSize(int32_t type)
{
    return type == integerMatrix || type == realMatrix ? 4 : 8;
}

// Element (i, j) as bytes, whatever the storage.
const void* element(const AmatMatrix& m, int32_t i, int32_t j)
{
    if (m.type == doubleRowMatrix)
        return &static_cast<double* const*>(m.data)[i][j];
    const size_t k = static_cast<size_t>(i) + static_cast<size_t>(m.nrow) * static_cast<size_t>(j);
    return static_cast<const char*>(m.data) + k * elementSize(m.type);
}

void checkRecord(const AmatMatrix& m)
{
    if (m.nrow < 0 || m.ncol < 0 || !m.data)
        finding("record of a matrix read");
    if (m.type == charMatrix) {
        auto* const* rows = static_cast<char* const*>(m.data);
        for (int32_t i = 0; i < m.nrow; ++i)
            if (rows[i] && std::strlen(rows[i]) > static_cast<size_t>(m.ncol))
                finding("char row longer than ncol");
        return;
    }
    if (m.type == doubleRowMatrix && m.capacity < m.nrow)
        finding("row matrix capacity");
    volatile unsigned char sum = 0;
    for (int32_t i = 0; i < m.nrow && m.ncol > 0; ++i)
        for (int32_t j = 0; j < m.ncol; ++j)
            sum = sum + *static_cast<const unsigned char*>(element(m, i, j));
}

// Writes m in the layout it was read with, reads it back, compares.
void echo(const AmatMatrix& m, int binTrans, int strip)
{
    if (static_cast<int64_t>(m.nrow) * (m.ncol > 0 ? m.ncol : 1) > 1000000)
        return;  // a zero-width matrix of many rows: nothing to compare
    MemoryFile& file = echoFile();
    file.fill(nullptr, 0);
    AmatOutput out{};
    if (amatPutOpen(file.path, binaryFormat, binTrans, nullptr, nullptr, nullptr, &out) != 0)
        finding("echo open");
    // Pad the way the rows were stripped, so that they come back as read.
    if (amatPutPad(&out, m, strip ? ' ' : '\0') != 0)
        finding("echo write");
    amatPutClose(&out);

    AmatInput in = fuzz::openRawInput(file.path, "echo", binaryFormat, binTrans);
    std::FILE* const fp = in.fp;  // the readers may clear in.fp
    AmatMatrix back{};
    back.type = m.type;
    if (amatGetMatrixCore(&in, &back, 0, nullptr, strip) != 0)
        finding("echo read");
    if (std::strcmp(back.name, m.name ? m.name : "") != 0 || back.nrow != m.nrow || back.type != m.type)
        finding("echo header");
    if (m.type == charMatrix) {
        // A row with text comes back as it was read, an empty one may come
        // back null. With strip 1 a text that ended at a NUL may have had
        // blanks before it: those go now.
        for (int32_t i = 0; i < m.nrow; ++i) {
            const char* a = static_cast<char* const*>(m.data)[i];
            const char* b = static_cast<char* const*>(back.data)[i];
            size_t n = a ? std::strlen(a) : 0;
            while (strip && n > 0 && std::strchr(" \t\n\r\v\f", a[n - 1]))
                --n;
            if (n > 0 ? !b || std::strlen(b) != n || std::strncmp(a, b, n) != 0 : b && b[0])
                finding("echo char row");
        }
    } else {
        if (back.ncol != m.ncol)
            finding("echo ncol");
        const size_t size = elementSize(m.type);
        for (int32_t i = 0; i < m.nrow && m.ncol > 0; ++i)
            for (int32_t j = 0; j < m.ncol; ++j)
                if (std::memcmp(element(m, i, j), element(back, i, j), size) != 0)
                    finding("echo element");
    }
    amatMatrixFree(&back);
    std::fclose(fp);
}

void readAll(AmatInput& in, const uint8_t* config, int mode)
{
    static fuzz::StraightReads straight;
    if (mode == 2)
        straight.read(sourceFile().path, binaryFormat, in.binTrans);
    int named = 0;  // names met so far
    for (int round = 0; round < 100; ++round) {
        AmatMatrix m{};
        int status = 0;
        int strip = 1;
        char* pendingName = nullptr;
        switch (mode) {
        case 1:  // requirements on type and dimensions
            m.type = config[1] % 7;
            m.nrow = static_cast<int8_t>(config[2]) % 6;
            m.ncol = static_cast<int8_t>(config[3]) % 6;
            status = amatGetMatrixReal(&in, &m, (config[1] >> 4) % 4);
            break;
        case 2: {  // the name first, then the matrix under it or without it
            int end = 0;
            pendingName = amatGetName(&in, &end);
            if (!pendingName)
                return;
            if (config[2] >> (round % 8) & 1) {
                pendingName = straight.passOver(in, pendingName, named++);
                if (!pendingName)
                    return;
            }
            m.type = config[1] % 6;
            if (round & 1)
                m.name = pendingName;
            status = amatGetMatrixReal(&in, &m, 0);
            straight.check(named++, pendingName, status == 0 ? m.nrow : -1);
            if (!m.name || status != 0) {
                if (status == 0)
                    m.name = pendingName;
                else
                    std::free(pendingName);
            }
            break;
        }
        case 3: {  // storage of the caller's
            const fuzz::CallerStorage storage = fuzz::lendStorage(config + 1, m);
            status = amatGetMatrixReal(&in, &m, 0);
            fuzz::checkStorageKept(m, status, storage);
            if (status == 0)
                checkRecord(m);
            fuzz::releaseStorage(storage);
            std::free(m.name);
            if (status != 0)
                return;
            continue;
        }
        case 4:  // char rows keep their blanks, lose only NULs
            strip = 0;
            status = amatGetMatrixCore(&in, &m, 0, nullptr, 0);
            break;
        default:
            status = amatGetMatrixReal(&in, &m, 0);
            break;
        }
        if (status != 0) {
            if (status != 2 && status != 3 && status != 4)
                finding("status");
            return;
        }
        checkRecord(m);
        echo(m, in.binTrans, strip);
        amatMatrixFree(&m);
    }
}

// A row matrix read from the first part of the input, then resumed after
// the whole input has replaced it: a file that grew meanwhile.
void resume(AmatInput& in, const uint8_t* body, size_t size)
{
    std::fpos_t header, after;
    if (std::fgetpos(in.fp, &header) != 0)
        return;
    AmatMatrix m{};
    m.type = doubleRowMatrix;
    if (amatGetMatrixReal(&in, &m, 0) != 0)
        return;
    checkRecord(m);
    if (std::fgetpos(in.fp, &after) == 0) {
        sourceFile().fill(body, size);
        if (std::fsetpos(in.fp, &header) == 0) {
            const int32_t rows = m.nrow;
            if (amatGetMatrixResume(&in, &m, 0, &after) == 0)
                checkRecord(m);
            else if (m.nrow != rows)
                finding("failed resume changed the record");
        }
    }
    amatMatrixFree(&m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t* config = data;
    const uint8_t* body = data + 4;
    const size_t bodySize = size - 4;
    const int mode = (config[0] >> 1) % 6;
    const size_t firstPart = mode == 5 ? bodySize * config[1] / 255 : bodySize;
    sourceFile().fill(body, firstPart);
    AmatInput in = fuzz::openRawInput(sourceFile().path, "fuzz.mat", binaryFormat, config[0] & 1);
    std::FILE* const fp = in.fp;  // the readers may clear in.fp
    if (mode == 5)
        resume(in, body, bodySize);
    else
        readAll(in, config, mode);
    std::fclose(fp);
    return 0;
}
