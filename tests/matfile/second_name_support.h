// Files that hold a matrix A and then B (the integers 7 and 8 in one row),
// read by name the way a caller that looks for B does: amatGetName twice.
// The second call discards A's pending header and must pass over A's data
// too, in either format.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "matfile/matrix_reader.h"
#include "matfile/read_all.h"
#include "matfile_test_support.h"

// open gives a fresh input on the file, positioned as opening leaves it.
// With A whole, the second name is B's, the read after it gives B, and then
// the file ends. With A's data cut short, the second name fails with the
// status and the text of a read of A named as amatGetName named it (the way
// amatReadAll reads), and nothing stays pending.
inline void expectSecondNamePassesOverA(const std::function<AmatInput*()>& open, bool whole)
{
    AmatInput* in = open();
    int end = -1;
    char* first = amatGetName(in, &end);
    ASSERT_NE(first, nullptr) << messageBuffer;
    EXPECT_STREQ(first, "A");
    std::free(first);
    std::snprintf(messageBuffer, MessageBufferSize, "No message.");
    char* second = amatGetName(in, &end);
    EXPECT_EQ(end, 0);
    if (whole) {
        ASSERT_NE(second, nullptr) << messageBuffer;
        EXPECT_STREQ(second, "B");
        std::free(second);
        ReadMatrix b;
        ASSERT_EQ(amatGetMatrixReal(in, &b.m, 0), 0) << messageBuffer;
        EXPECT_EQ(b.m.type, integerMatrix);
        EXPECT_EQ(b.m.nrow, 1);
        ASSERT_EQ(b.m.ncol, 2);
        EXPECT_EQ(b.at(0, 0), 7);
        EXPECT_EQ(b.at(0, 1), 8);
        EXPECT_EQ(amatGetName(in, &end), nullptr);
        EXPECT_EQ(end, 1) << messageBuffer;
        return;
    }
    EXPECT_EQ(second, nullptr);
    std::free(second);
    EXPECT_EQ(in->headerPending, 0);
    const std::string discarded = messageBuffer;
    EXPECT_NE(discarded, "No message.");

    in = open();
    char* name = amatGetName(in, &end);
    ASSERT_NE(name, nullptr) << messageBuffer;
    std::snprintf(messageBuffer, MessageBufferSize, "No message.");
    AmatMatrix a{};
    a.name = name;
    EXPECT_EQ(amatGetMatrixReal(in, &a, 0), AmatReadError);
    EXPECT_EQ(a.name, name);
    std::free(name);
    EXPECT_EQ(discarded, messageBuffer);
}

// amatReadAll, which asks for each name once and reads under it, reads the
// same file as before: B after A (which counts as not read when it has no
// elements), or 5 when A's data are cut short.
inline void expectReadAllOfAThenB(const std::string& file, bool whole)
{
    char nameA[] = "A", nameB[] = "B";
    AmatMatrix a{}, b{};
    a.name = nameA;
    b.name = nameB;
    AmatReadAllItem items[2] = {{&a, 0, 0, 0, 0, 0, 0}, {&b, 1, 0, 0, 0, 0, 0}};
    EXPECT_EQ(amatReadFile(file.c_str(), "NoClass", nullptr, items, 2), whole ? 0 : 5) << messageBuffer;
    if (whole) {
        EXPECT_EQ(items[1].read, 1);
        ASSERT_EQ(b.type, integerMatrix);
        ASSERT_EQ(b.nrow * b.ncol, 2);
        EXPECT_EQ(static_cast<int32_t*>(b.data)[1], 8);
    }
    a.name = nullptr;
    b.name = nullptr;
    amatMatrixFree(&a);
    amatMatrixFree(&b);
}
