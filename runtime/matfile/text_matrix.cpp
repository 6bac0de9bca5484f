/*
 * Builds, resizes and searches arrays of separately allocated row texts. Generation from scratch
 * and growth both end in amatTextGenElem, which fills a range of slots with numbered names in an
 * array its callers have already sized. A failure there releases the array it was given, so
 * callers pass its null on without freeing again. The two searches only read their matrices and
 * treat null data as having no match.
 */
#include "text_matrix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Allocation of n elements; a request for none still yields an array.
void* allocateArray(int64_t n, size_t size)
{
    // malloc(0) may return null, which the callers would take for lack of storage.
    return std::malloc(static_cast<size_t>(n > 0 ? n : 1) * size);
}

}  // namespace

char** amatTextGen(const char* prefix, int32_t n)
{
    auto** rows = static_cast<char**>(allocateArray(n, sizeof(char*)));
    if (!rows) {
        formatMessage("Not possible to allocate storage for %ld character pointers\nin order to "
                      "generate a default text matrix.\n",
                      static_cast<long>(n));
        return nullptr;
    }
    return amatTextGenElem(rows, prefix, 0, n);
}

char** amatTextGenElem(char** rows, const char* prefix, int32_t from, int32_t to)
{
    // Null prefixes are measured through the same shownText that prints them below, so the
    // computed size fits the text.
    const int64_t prefixLength = static_cast<int64_t>(std::strlen(shownText(prefix)));
    // Digits of from+1, and the next power of ten, at which one digit more
    // is needed. 64 bits: the numbers reach INT32_MAX.
    int64_t digits = 1;
    int64_t nextPower = 10;
    // For from = 9 the first number is 10: digits becomes 2 and nextPower 100, so the loop below
    // starts with the right width.
    while (nextPower <= static_cast<int64_t>(from) + 1) {
        ++digits;
        nextPower *= 10;
    }
    for (int64_t k = from; k < to; ++k) {
        if (k + 1 >= nextPower) {
            ++digits;
            nextPower *= 10;
        }
        // One extra byte holds the terminating NUL: prefix "x" and number 10 need 1 + 2 + 1 = 4
        // bytes.
        const int64_t size = prefixLength + digits + 1;
        char* text = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
        if (!text) {
            // Slot k has not been assigned yet, so only the k rows before it are released.
            amatFreeRows(rows, static_cast<int32_t>(k));
            formatMessage("Not possible to allocate storage for %ld characters, in\norder to "
                          "generate a default name for text matrix element %ld.\n",
                          static_cast<long>(size), static_cast<long>(k));
            return nullptr;
        }
        int written = std::snprintf(text, static_cast<size_t>(size), "%s%ld", shownText(prefix),
                                    static_cast<long>(k + 1));
        // Stored before the length check, so that the release of k + 1 rows there includes this
        // text.
        rows[k] = text;
        if (written != prefixLength + digits) {
            amatFreeRows(rows, static_cast<int32_t>(k + 1));
            formatMessage(
                "Error should never occur when generating default text matrix\nwith procedure "
                "amatTextGenElem (number of written characters = %ld,should be %ld).\n",
                static_cast<long>(written), static_cast<long>(prefixLength + digits));
            return nullptr;
        }
    }
    return rows;
}

char** amatTextResize(char** rows, int32_t oldCount, int32_t newCount, const char* prefix)
{
    if (newCount == oldCount) return rows;
    // A failed realloc leaves the old block valid, so rows can still be released here; held is the
    // number of leading slots that still own a text.
    auto failed = [&](int32_t held) {
        amatFreeRows(rows, held);
        formatMessage("Not possible to resize text matrix from %ld rows to %ld rows.\n",
                      static_cast<long>(oldCount), static_cast<long>(newCount));
        return static_cast<char**>(nullptr);
    };
    if (newCount < oldCount) {
        // The surplus texts must go before the array shrinks, since their pointers are lost with
        // the slots.
        for (int32_t i = newCount; i < oldCount; ++i) {
            std::free(rows[i]);
            rows[i] = nullptr;
        }
        // An array of no rows keeps one slot, so that a shrink to 0 is never
        // taken for a failed reallocation.
        auto** resized = static_cast<char**>(
            std::realloc(rows, static_cast<size_t>(newCount > 0 ? newCount : 1) * sizeof(char*)));
        if (!resized) return failed(newCount);
        return resized;
    }
    auto** resized =
        static_cast<char**>(std::realloc(rows, static_cast<size_t>(newCount) * sizeof(char*)));
    if (!resized) return failed(oldCount);
    // The slots from oldCount on are uninitialised until this call fills them in order.
    return amatTextGenElem(resized, prefix, oldCount, newCount);
}

int32_t amatTextFind(AmatMatrix textMatrix, const char* text)
{
    if (!text || !textMatrix.data) return -1;
    auto* const* rows = static_cast<char* const*>(textMatrix.data);
    for (int32_t i = 0; i < textMatrix.nrow; ++i)
        if (rows[i] && std::strcmp(rows[i], text) == 0) return i;
    return -1;
}

int32_t* amatTextIndex(AmatMatrix a, AmatMatrix b, int strict)
{
    auto* result = static_cast<int32_t*>(allocateArray(b.nrow, sizeof(int32_t)));
    if (!result) {
        formatMessage("Not possible to allocate storage for %ld integer pointers.\n",
                      static_cast<long>(b.nrow));
        return nullptr;
    }
    auto* const* rowsA = static_cast<char* const*>(a.data);
    auto* const* rowsB = static_cast<char* const*>(b.data);
    // Null data in a counts as zero rows, so matches never dereferences a null rowsA.
    const int32_t countA = rowsA ? a.nrow : 0;
    auto matches = [&](int32_t k, const char* wanted) {
        return rowsA[k] && std::strcmp(rowsA[k], wanted) == 0;
    };
    int32_t start = 0;
    for (int32_t i = 0; i < b.nrow; ++i) {
        // A null row in b is never found: it gives -1, or ends the call when strict is set.
        const char* wanted = rowsB ? rowsB[i] : nullptr;
        int32_t found = -1;
        if (wanted) {
            // From the row after the last one found to the end, then from the
            // first row up to, not including, the row before the start.
            for (int32_t k = start; k < countA && found < 0; ++k)
                if (matches(k, wanted)) found = k;
            for (int32_t k = 0; k < start - 1 && found < 0; ++k)
                if (matches(k, wanted)) found = k;
        }
        if (found >= 0) {
            result[i] = found;
            // With 3 rows in a, a match at row 2 restarts at 0 and one at row 0 continues at 1. A
            // miss leaves start where it was.
            start = found + 1 == countA ? 0 : found + 1;
        } else if (strict) {
            std::free(result);
            formatMessage("Name \"%s\" in matrix \"%s\" is unknown.\n", shownText(wanted),
                          shownText(b.name));
            return nullptr;
        } else {
            result[i] = -1;
        }
    }
    return result;
}
