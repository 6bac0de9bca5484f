/*
 * Reads a whole matrix file against a caller's list of expected matrices, or just the first matrix
 * of a file. The list is checked before anything is read; then each name on file is matched to an
 * item and its matrix read into that item's record; dimensions and presence are compared only once
 * the file has ended. The passes share each item's read flag, and failures found here leave their
 * text in messageBuffer. An input found open is closed on every path out, so the caller must not
 * go on reading from it.
 */
#include "read_all.h"

#include <cstdlib>
#include <cstring>

#include "amat_open.h"
#include "matrix_reader.h"

namespace {

long asLong(int64_t v) { return static_cast<long>(v); }

// Widening comes before the negation, so INT32_MIN gives 2147483648 instead of overflowing. The
// product of two such results is at most 2^62 and fits int64_t.
int64_t magnitude(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

int closeWith(AmatInput* in, int result)
{
    amatClose(in);
    return result;
}

// Returns 0, or 5 at the first unusable item. A matrix with a zero dimension needs no storage yet:
// 0 by 4 gives 0 elements and passes with null data, while -2 by 3 counts as 6 and needs it.
int preCheck(const AmatInput* in, AmatReadAllItem* items, int count)
{
    const char* file = shownText(in->fileName);
    for (int i = 0; i < count; ++i) {
        const AmatMatrix& m = *items[i].matrix;
        const int64_t elements = magnitude(m.nrow) * magnitude(m.ncol);
        if (elements != 0 && !m.data) {
            formatMessage("Programming error detected when reading file \"%s\":\nFunction "
                          "amatReadAll is called, without providing storage for\narray \"%s\", "
                          "(although %ld number of elements required).\n",
                          file, m.name ? m.name : "????", asLong(elements));
            return 5;
        }
        // A dimension that postCheck will compare with another matrix must enter as 0.
        if (items[i].rowDim > 0 && m.nrow != 0) {
            formatMessage("Programming error detected when reading file \"%s\":\nFunction "
                          "amatReadAll is called with m[%ld].matrix.nrow = %ld (!= 0),\nalthough "
                          "m[%ld].rowDim > 0. This is not allowed.\n",
                          file, asLong(i), asLong(m.nrow), asLong(i));
            return 5;
        }
        if (items[i].colDim > 0 && m.ncol != 0) {
            formatMessage("Programming error detected when reading file \"%s\":\nFunction "
                          "amatReadAll is called with m[%ld].matrix.ncol = %ld (!= 0),\nalthough "
                          "m[%ld].colDim > 0. This is not allowed.\n",
                          file, asLong(i), asLong(m.ncol), asLong(i));
            return 5;
        }
        // Clears what an earlier call left, so that only matrices met in this file count as
        // present.
        items[i].read = 0;
    }
    return 0;
}

// One cross-check of item j: its dimension (rows when ownIsRow) against a
// dimension of the item at index, by kind (1 the other's rows, 2 its
// columns, another positive value only presence).
int crossCheck(const AmatInput* in, const AmatReadAllItem* items, int count, int j, bool ownIsRow,
               int kind, int index)
{
    const char* file = shownText(in->fileName);
    const AmatMatrix& m = *items[j].matrix;
    // The index is tested before items[index] is touched, and only when an item that was read has
    // a positive rowDim or colDim.
    if (index < 0 || index >= count) {
        formatMessage(
            "Programming error detected when reading file \"%s\":\nIndex rowIndex/colIndex (= %ld) "
            "stored in %ld-th matrix \"%s\"\nis not in the required range 0 <= Index < %ld.\n",
            file, asLong(index), asLong(j), shownText(m.name), asLong(count));
        return 5;
    }
    const AmatMatrix& other = *items[index].matrix;
    if (!items[index].read) {
        formatMessage("Error when reading matrix \"%s(%ld,%ld)\" from file \"%s\",\nbecause matrix "
                      "\"%s\" is not stored in this file (which is required)\n",
                      shownText(m.name), asLong(m.nrow), asLong(m.ncol), file,
                      shownText(other.name));
        return 5;
    }
    if (kind != 1 && kind != 2) return 0;
    // With colDim 1 and colIndex 0, a 2 by 3 matrix needs item 0 to have 3 rows: own is 3, and an
    // item 0 of 4 by 4 gives theirs 4 and result 5.
    const int32_t own = ownIsRow ? m.nrow : m.ncol;
    const int32_t theirs = kind == 1 ? other.nrow : other.ncol;
    if (own == theirs) return 0;
    formatMessage("Error when reading matrix \"%s(%ld,%ld)\" from file \"%s\",\nbecause %s "
                  "dimension does not agree with %s dimension of\nmatrix \"%s(%ld,%ld)\".\n",
                  shownText(m.name), asLong(m.nrow), asLong(m.ncol), file,
                  ownIsRow ? "row" : "column", kind == 1 ? "row" : "column", shownText(other.name),
                  asLong(other.nrow), asLong(other.ncol));
    return 5;
}

int postCheck(const AmatInput* in, AmatReadAllItem* items, int count)
{
    // A matrix without elements counts as not read, also for the items
    // before it that refer to it.
    for (int j = 0; j < count; ++j)
        if (items[j].matrix->nrow == 0 || items[j].matrix->ncol == 0) items[j].read = 0;
    // An item that was not read passes unless it is required; its own cross-checks are skipped.
    for (int j = 0; j < count; ++j) {
        const AmatReadAllItem& item = items[j];
        if (item.read) {
            if (item.rowDim > 0)
                if (int result = crossCheck(in, items, count, j, true, item.rowDim, item.rowIndex))
                    return result;
            if (item.colDim > 0)
                if (int result = crossCheck(in, items, count, j, false, item.colDim, item.colIndex))
                    return result;
        } else if (item.required) {
            formatMessage(
                "Matrix \"%s\" has to be present on file \"%s\"\nwhich is not the case.\n",
                shownText(item.matrix->name), shownText(in->fileName));
            return 5;
        }
    }
    return 0;
}

}  // namespace

// Returns 0 on success, 4 when a name cannot be read or a matrix meets the end of the file, and 5
// for other failures after opening.
int amatReadAll(AmatInput* in, AmatReadAllItem* items, int count)
{
    // Nothing to read and nothing to close: the list is left as it is.
    if (amatCheckOpen(in) != 0) return AmatReadError;
    if (int result = preCheck(in, items, count)) return closeWith(in, result);
    for (;;) {
        int end = 0;
        // The header stays pending after this call, and amatGetMatrix below takes it up, so no
        // other read of the input may come between them. Null with end still 0 means failure, not
        // the end of the file.
        char* name = amatGetName(in, &end);
        if (!name) {
            if (!end) return closeWith(in, 4);
            break;
        }
        // The first item with the name wins; a later item of the same name is never marked read.
        int found = -1;
        for (int k = 0; k < count && found < 0; ++k)
            if (items[k].matrix->name && std::strcmp(items[k].matrix->name, name) == 0) found = k;
        if (found < 0) {
            formatMessage("Matrix \"%s\" is not expected on file \"%s\".\n", name,
                          shownText(in->fileName));
            // The message quotes name, so it is released only after formatting.
            std::free(name);
            return closeWith(in, 5);
        }
        // A char matrix met again is read into the same record: the rows of
        // the first reading are released, or they would be lost.
        AmatMatrix* m = items[found].matrix;
        if (items[found].read && m->type == charMatrix && m->data) {
            auto** rows = static_cast<char**>(m->data);
            // Only the strings go; the row array stays for the next read. Nulled entries leave no
            // dangling pointers should that read fail.
            for (int32_t i = 0; i < m->nrow; ++i) {
                std::free(rows[i]);
                rows[i] = nullptr;
            }
        }
        const int status = amatGetMatrix(in, m);
        std::free(name);
        if (status == AmatEndOfFile) return closeWith(in, 4);
        if (status != AmatRead) return closeWith(in, 5);
        items[found].read = 1;
    }
    // postCheck is evaluated before closeWith runs, so its messages can still use the input's file
    // name.
    return closeWith(in, postCheck(in, items, count));
}

// A failed amatOpen returns its own result with nothing to close here; after that amatReadAll does
// the closing.
int amatReadFile(const char* fileName, const char* className, const char* version,
                 AmatReadAllItem* items, int count)
{
    AmatInput in{};
    if (int result = amatOpen(fileName, className, version, &in)) return result;
    return amatReadAll(&in, items, count);
}

// Returns 1 when opening fails, 2 when the read fails and 0 otherwise. Matrices after the first
// are not looked at.
int amatReadFirst(const char* fileName, AmatMatrix* m)
{
    AmatInput in{};
    if (amatOpen(fileName, "NoClass", "0.0", &in) != 0) return 1;
    const int status = amatGetMatrix(&in, m);
    amatClose(&in);
    return status != AmatRead ? 2 : 0;
}
