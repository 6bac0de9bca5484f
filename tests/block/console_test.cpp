/*
 * Drives the console printers and the message text copier, and compares the captured text with
 * literals, so blanks, number format and line ends are all part of what is fixed here. A
 * ConsoleCapture must be in scope before the first print. Its take() also empties it, so a second
 * take in one test sees only what was printed since the first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "core/console.h"

namespace {

TEST(Console, PrintersFormatExactly)
{
    ConsoleCapture console;
    printLabelInteger("Expected number of parameters: ", 117);
    printLabelValue("ERROR: Finding consistent restart conditions failed at time: ", 2.5);
    printLabelValue("x", 0.1);
    printMatrixElement("A", 2, 3, 1.5);
    // Both the status and the text matter: -1e-20 comes out with 16 significant digits, as
    // -9.999999999999999E-21.
    EXPECT_EQ(printLabelValueStatus("y", -1e-20), 0);
    // With a count of 0 the data pointer may be null; the braces are still printed.
    printVector("v", nullptr, 0);
    const double three[] = {1, 2.5, -3e-7};
    printVector("w", three, 3);
    const double m[] = {1, 2, 99, 3, 4, 99};  // 2 x 2, leading dimension 3
    // Storage is by columns: element (row, column) is m[row + 3 * column], so the first row reads
    // m[0] and m[3], giving {1, 3}, and the 99 padding must not show up.
    printMatrix("M", m, 2, 2, 3);
    printText("no newline");
    printLine("");
    EXPECT_EQ(console.take(),
              "Expected number of parameters: , 117\n"
              "ERROR: Finding consistent restart conditions failed at time:  2.5\n"
              "x 0.1\n"
              "A[2, 3] = 1.5\n"
              "y -9.999999999999999E-21\n"
              "v = {}\n"
              "w = {1, 2.5, -3E-07}\n"
              "M = {\n{1, 3}, \n{2, 4}\n};\n"
              "no newline\n");
}

TEST(Console, CopyMessageTextStripsTrailingBlanks)
{
    // The result is the length of the stored text. An all-blank source keeps one blank, and an
    // embedded NUL ends the copy before the given length.
    struct Case {
        const char* source;
        int length;
        int capacity;
        const char* stored;
        int result;
    } cases[] = {
        {"abc   ", 6, 200, "abc", 3},
        {"   ", 3, 200, " ", 1},
        {"", 0, 200, "", 0},
        {"ab\0cd", 5, 200, "ab", 2},
        {"abcdef", 6, 5, "abc", 3},  // at most capacity - 2 characters
        {"abcdef", 6, 1, "", 0},
    };
    for (const Case& c : cases) {
        char buffer[256];
        // The filler makes the string comparison fail unless the function writes its own
        // terminator.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(copyMessageText(c.source, c.length, buffer, c.capacity), c.result) << c.source;
        EXPECT_STREQ(buffer, c.stored);
    }
    char untouched = 'x';
    // With capacity 0 not even a terminator may be written.
    EXPECT_EQ(copyMessageText("abc", 3, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(Console, MessageLinePrinters)
{
    ConsoleCapture console;
    const char* residue = "  Solution: Infinity-norm of residue = ";
    double v = 1.25e-9;
    // The last argument is the text length, trailing blanks included. Those blanks are dropped and
    // a single one is put before the number, so the four after "Iterations:" below shrink to one.
    printMessageLineReal(residue, &v, 39);
    int i = 42;
    printMessageLineInteger("  Iterations:    ", &i, 17);
    printMessageLineRealText("  Step   ", &v, "  accepted   ", 9, 13);
    printMessageLine("Plain text    ", 14);
    const double seven[] = {1, 2, 3, 4, 5, 6, 7};
    int n = 7;
    // The line breaks after five elements, so 6 and 7 move to a second line.
    printMessageLineVector("  x = ", seven, &n, 6);
    int zero = 0;
    printMessageLineVector("  empty", seven, &zero, 7);
    EXPECT_EQ(console.take(),
              "  Solution: Infinity-norm of residue = 1.25E-09\n"
              "  Iterations: 42\n"
              "  Step 1.25E-09  accepted\n"
              "Plain text\n"
              "  x ={ 1, 2, 3, 4, 5,\n"
              "  6, 7 }\n"
              "  empty{ }\n");
}

TEST(Console, MessageLinesStayWithinTheirBuffers)
{
    ConsoleCapture console;
    std::string longText(500, 'a');
    double v = -1.0;
    printMessageLineReal(longText.c_str(), &v, 500);
    printMessageLineRealText(longText.c_str(), &v, longText.c_str(), 500, 500);
    std::vector<double> many(200, 123456.0);
    int n = 200;
    printMessageLineVector(longText.c_str(), many.data(), &n, 150);
    std::string text = console.take();
    // 178 characters of the text survive, followed by the four characters of " -1" and the
    // newline.
    EXPECT_EQ(text.substr(0, 178 + 4), std::string(178, 'a') + " -1\n");
    // Every line stays within 199 characters.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 199u);
        start = end + 1;
    }
}

TEST(Console, FormattedServicesAndRequests)
{
    ConsoleCapture console;
    std::string big(5000, 'z');
    printModelTextFormatted("%s", big.c_str());
    EXPECT_EQ(console.take(), std::string(3999, 'z'));
    printModelTextFormatted("%d-%s\n", 7, "x");
    // Unlike the formatted printer, which cuts at 3999 characters, this one takes its text
    // literally: the percent sign is no conversion.
    printModelText("%d");
    EXPECT_EQ(console.take(), "7-x\n%d");
    // A model text longer than any formatting buffer reaches the console whole.
    std::string longText(10000, 'q');
    printModelText(longText.c_str());
    EXPECT_EQ(console.take(), longText);
    EXPECT_EQ(returnZero(), 0);
}

}  // namespace
