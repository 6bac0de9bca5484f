// Coverage-guided fuzzing of the text matrix reader on arbitrary bytes.
//
// Input: four bytes that choose how the file is read, then the file's bytes
// after its "#1". With the name first, byte 2 chooses matrices passed over
// by name (bit k: one before the read of round k mod 8), which must leave
// the names where reads one after the other find them. Every matrix read is
// checked against its record (sizes, char rows no longer than ncol), written
// back with the text writer of its type and read again: the two must agree
// to the format's precision. Any crash, leak, sanitizer report or
// disagreement is a finding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "matfile/amat_records.h"
#include "matfile/matrix_reader.h"
#include "matfile/text_writer.h"

namespace {

using fuzz::finding;
using fuzz::MemoryFile;

MemoryFile& sourceFile()
{
    static MemoryFile file("matrix-source");
    return file;
}

MemoryFile& echoFile()
{
    static MemoryFile file("matrix-echo");
    return file;
}

double element(const AmatMatrix& m, int32_t i, int32_t j)
{
    size_t k = static_cast<size_t>(i) + static_cast<size_t>(m.nrow) * static_cast<size_t>(j);
    switch (m.type) {
    case integerMatrix: return static_cast<const int32_t*>(m.data)[k];
    case realMatrix: return static_cast<const float*>(m.data)[k];
    case doubleMatrix: return static_cast<const double*>(m.data)[k];
    default: return static_cast<double* const*>(m.data)[i][j];
    }
}

// What a read gave must be what its record says.
void checkRecord(const AmatMatrix& m)
{
    if (m.nrow < 0 || m.ncol < 0 || !m.data || !m.name)
        finding("record of a matrix read");
    if (m.type == charMatrix) {
        auto* const* rows = static_cast<char* const*>(m.data);
        size_t longest = 0;
        for (int32_t i = 0; i < m.nrow; ++i) {
            if (!rows[i])
                finding("text row null");
            size_t n = std::strlen(rows[i]);
            longest = n > longest ? n : longest;
        }
        if (longest != static_cast<size_t>(m.ncol))
            finding("char ncol is not the longest row");
        return;
    }
    if (m.type == doubleRowMatrix && (m.capacity < m.nrow || m.rowsRead != m.nrow))
        finding("row matrix capacity or rows read");
    volatile double sum = 0;
    for (int32_t i = 0; i < m.nrow && m.ncol > 0; ++i)
        for (int32_t j = 0; j < m.ncol; ++j)
            sum = sum + element(m, i, j);
}

bool agree(double a, double b, int32_t type)
{
    if (std::isnan(a))
        return std::isnan(b);
    if (a == b)
        return true;
    if (type == integerMatrix || std::isinf(a))
        return false;
    // 16 significant digits for doubles, 8 for floats, each then rounded to
    // the nearest value of its type on reading. The largest doubles
    // print above the double range and come back infinite.
    if (std::isinf(b))
        return type != realMatrix && std::fabs(a) > 1.797693134862315e308 && (a > 0) == (b > 0);
    const double tolerance = type == realMatrix ? 1.2e-7 : 7e-16;
    return std::fabs(a - b) <= tolerance * std::fabs(a);
}

// Writes m with the text writer of its type and reads it back. Each row of
// a numeric matrix is written as a line, so a file of a few bytes can stand
// for a matrix whose text is gigabytes of empty rows: those are not echoed.
void echo(const AmatMatrix& m)
{
    if (m.nrow > 100000 && m.ncol == 0)
        return;
    MemoryFile& file = echoFile();
    std::FILE* fp = std::fopen(file.path, "w+");
    if (!fp)
        finding("echo open");
    AmatOutput out{};
    out.fp = fp;
    int written = 1;
    switch (m.type) {
    case integerMatrix:
        written = amatTextPutInt(&out, m.name, m.nrow, m.ncol, static_cast<int32_t*>(m.data), nullptr, nullptr, 0);
        break;
    case realMatrix:
        written = amatTextPutFloat(&out, m.name, m.nrow, m.ncol, static_cast<float*>(m.data), nullptr, nullptr, 0);
        break;
    case doubleMatrix:
        written = amatTextPutDouble(&out, m.name, m.nrow, m.ncol, static_cast<double*>(m.data), nullptr, nullptr, 0);
        break;
    case doubleRowMatrix:
        written = amatTextPutDoubleRows(&out, m, nullptr, nullptr, 0);
        break;
    case charMatrix:
        written = amatTextPutChars(&out, m.name, m.nrow, m.ncol, static_cast<char**>(m.data), nullptr);
        break;
    }
    if (written != 0)
        finding("echo write");
    std::rewind(fp);

    AmatInput in{};
    in.fileName = const_cast<char*>("echo");
    in.fp = fp;
    AmatMatrix back{};
    back.type = m.type;
    int status = amatGetMatrixReal(&in, &back, 0);
    // A char row that ends in a carriage return comes back without it: the
    // reader takes "\r\n" for one line end.
    bool carriageReturn = false;
    if (m.type == charMatrix)
        for (int32_t i = 0; i < m.nrow; ++i) {
            const char* row = static_cast<char* const*>(m.data)[i];
            size_t n = std::strlen(row);
            carriageReturn = carriageReturn || (n && row[n - 1] == '\r');
        }
    if (status != 0)
        finding("echo read");
    if (std::strcmp(back.name, m.name) != 0 || back.nrow != m.nrow || back.type != m.type)
        finding("echo header");
    if (m.type == charMatrix) {
        if (!carriageReturn) {
            if (back.ncol != m.ncol)
                finding("echo char ncol");
            for (int32_t i = 0; i < m.nrow; ++i)
                if (std::strcmp(static_cast<char**>(back.data)[i], static_cast<char**>(m.data)[i]) != 0)
                    finding("echo char row");
        }
    } else {
        if (back.ncol != m.ncol)
            finding("echo ncol");
        for (int32_t i = 0; i < m.nrow; ++i)
            for (int32_t j = 0; j < m.ncol; ++j)
                if (!agree(element(m, i, j), element(back, i, j), m.type))
                    finding("echo element");
    }
    amatMatrixFree(&back);
    std::fclose(fp);
}

void readAll(AmatInput& in, const uint8_t* config)
{
    const int mode = config[0] % 5;
    static fuzz::StraightReads straight;
    if (mode == 2)
        straight.read(sourceFile().path, textFormat, 0);
    int named = 0;  // names met so far
    for (int round = 0; round < 200; ++round) {
        AmatMatrix m{};
        int forced = 0;
        int status = 0;
        int32_t storageRows = 0;
        switch (mode) {
        case 0:  // the file decides, real types possibly forced
            forced = (config[1] & 3) == 1 ? realMatrix : (config[1] & 3) == 2 ? doubleMatrix : 0;
            status = amatGetMatrixReal(&in, &m, forced);
            break;
        case 1:  // requirements on type and dimensions
            m.type = config[1] % 7;
            m.nrow = static_cast<int8_t>(config[2]) % 6;
            m.ncol = static_cast<int8_t>(config[3]) % 6;
            status = amatGetMatrixReal(&in, &m, 0);
            break;
        case 2: {  // the name first, then the matrix with or without it
            int end = 0;
            char* name = amatGetName(&in, &end);
            if (!name)
                return;
            if (config[2] >> (round % 8) & 1) {
                name = straight.passOver(in, name, named++);
                if (!name)
                    return;
            }
            m.type = config[1] % 6;
            if (round & 1)
                m.name = name;
            status = amatGetMatrixReal(&in, &m, 0);
            straight.check(named++, name, status == 0 ? m.nrow : -1);
            if (status != 0) {
                std::free(name);
                m.name = nullptr;
            } else if (!m.name) {
                m.name = name;  // a read of a pending header gives no name of its own
            }
            break;
        }
        case 3: {  // storage of the caller's
            const fuzz::CallerStorage storage = fuzz::lendStorage(config + 1, m);
            status = amatGetMatrixReal(&in, &m, 0);
            fuzz::checkStorageKept(m, status, storage);
            if (status == 0) {
                checkRecord(m);
                echo(m);
            }
            fuzz::releaseStorage(storage);
            if (status == 0 && m.name) {
                std::free(m.name);
                continue;
            }
            return;
        }
        default: {  // a row matrix that grows on file, read again from where it stood
            m.type = doubleRowMatrix;
            status = amatGetMatrixReal(&in, &m, 0);
            break;
        }
        }
        if (status != 0) {
            if (status != 2 && status != 3 && status != 4)
                finding("status");
            return;
        }
        checkRecord(m);
        echo(m);
        amatMatrixFree(&m);
    }
}

// A row matrix read from the first part of the input, then resumed after
// the whole input has been written over it: a file that grew meanwhile.
void resume(AmatInput& in, const uint8_t* body, size_t size, size_t firstPart)
{
    MemoryFile& file = sourceFile();
    std::fpos_t header, after;
    if (std::fgetpos(in.fp, &header) != 0)
        return;
    AmatMatrix m{};
    m.type = doubleRowMatrix;
    if (amatGetMatrixReal(&in, &m, 0) != 0)
        return;
    checkRecord(m);
    for (int pass = 0; pass < 2; ++pass) {
        if (std::fgetpos(in.fp, &after) != 0)
            break;
        if (pass == 0) {
            std::fflush(in.fp);
            file.fill(body, size);
        }
        if (std::fsetpos(in.fp, &header) != 0)
            break;
        const int32_t rows = m.nrow;
        int status = amatGetMatrixResume(&in, &m, 0, &after);
        if (status != 0) {
            if (m.nrow != rows)
                finding("failed resume changed the record");
            break;
        }
        checkRecord(m);
    }
    (void)firstPart;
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
    MemoryFile& file = sourceFile();
    const bool resumed = config[0] % 5 == 4;
    const size_t firstPart = resumed ? bodySize * config[1] / 255 : bodySize;
    file.fill(body, firstPart);

    AmatInput in = fuzz::openRawInput(file.path, "fuzz.txt", textFormat, 0);
    std::FILE* const fp = in.fp;  // the readers may clear in.fp
    if (resumed)
        resume(in, body, bodySize, firstPart);
    else
        readAll(in, config);
    std::fclose(fp);
    return 0;
}
