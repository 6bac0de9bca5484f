// Coverage-guided fuzzing of opening a matrix file on arbitrary bytes: the
// format told by the first character, the class matrix and its checks, then
// every matrix after it, or the whole file through the read-all list.
//
// Input: one byte that chooses the class name and version asked for and
// whether the file goes through the read-all list, then the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "matfile/amat_open.h"
#include "matfile/amat_records.h"
#include "matfile/read_all.h"

namespace {

using fuzz::finding;

void checkClosed(const AmatInput& in)
{
    if (in.fp || in.fileName || in.classMatrix.data)
        finding("input left open");
}

void readMatrices(AmatInput& in)
{
    for (int round = 0; round < 100; ++round) {
        AmatMatrix m{};
        const int status = amatGetMatrix(&in, &m);
        if (status != 0) {
            if (status != 2 && status != 3 && status != 4)
                finding("read status");
            return;
        }
        if (m.nrow < 0 || m.ncol < 0 || !m.data)
            finding("record of a matrix read");
        amatMatrixFree(&m);
    }
}

void readList(AmatInput& in)
{
    char a[] = "a", b[] = "b", c[] = "Aclass";
    AmatMatrix matrices[3] = {};
    matrices[0].name = a;
    matrices[1].name = b;
    matrices[2].name = c;
    matrices[2].type = charMatrix;
    AmatReadAllItem items[3] = {};
    for (int k = 0; k < 3; ++k)
        items[k].matrix = &matrices[k];
    items[1].rowDim = 2;
    items[1].rowIndex = 0;
    items[0].colDim = 1;
    items[0].colIndex = 2;
    const int result = amatReadAll(&in, items, 3);
    if (result != 0 && result != 4 && result != 5)
        finding("read-all result");
    checkClosed(in);
    for (AmatMatrix& m : matrices) {
        m.name = nullptr;
        amatMatrixFree(&m);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const fuzz::MemoryFile file("matrix-file");
    file.fill(data + 1, size - 1);
    static const char* const classNames[] = {"NoClass", "MyClass", nullptr, "K"};
    static const char* const versions[] = {nullptr, "1.0", "", " "};
    const char* className = classNames[data[0] & 3];
    const char* version = versions[(data[0] >> 2) & 3];
    AmatInput in{};
    const int result = amatOpen(file.path, className, version, &in);
    if (result < 0 || result > 5)
        finding("open result");
    if (result != 0) {
        checkClosed(in);
        return 0;
    }
    if (className && std::strcmp(className, "NoClass") != 0) {
        if (in.classMatrix.type != charMatrix || in.classMatrix.nrow < 3)
            finding("class matrix");
        std::free(amatTakeDescription(&in));
        if (amatTakeDescription(&in))
            finding("a row taken twice");
    }
    if (data[0] & 16)
        readList(in);
    else
        readMatrices(in);
    amatClose(&in);
    checkClosed(in);
    return 0;
}
