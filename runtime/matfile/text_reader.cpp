#include "text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input_stream.h"
#include "number_conversion.h"

namespace {

// White space of the format: what the C locale's isspace takes, whatever the
// process's locale.
bool isFormatSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

enum LineResult { LineRead, NoLineAtEnd, NoLineError };

// Reads one line of the stream. At most limit characters are kept in buffer
// (which holds limit + 1), NUL-terminated; the rest of a longer line is passed
// over through its newline. The line end ("\n", or "\r\n") is not kept;
// *hadNewline tells whether there was one. A line is missing only when the
// stream ends (or fails) before its first character.
LineResult readLine(std::FILE* fp, char* buffer, size_t limit, size_t* length, bool* hadNewline)
{
    size_t kept = 0;
    bool any = false;
    *hadNewline = false;
    for (;;) {
        int c = std::getc(fp);
        if (c == EOF) break;
        any = true;
        if (c == '\r') {
            int next = std::getc(fp);
            if (next == '\n') {
                *hadNewline = true;
                break;
            }
            if (next != EOF) std::ungetc(next, fp);
        } else if (c == '\n') {
            *hadNewline = true;
            break;
        }
        if (kept < limit) buffer[kept++] = static_cast<char>(c);
    }
    buffer[kept] = '\0';
    *length = kept;
    if (!any) return std::ferror(fp) ? NoLineError : NoLineAtEnd;
    if (std::ferror(fp)) return NoLineError;
    return LineRead;
}

// Releases rows 0 .. n-1 of a row array and leaves them null; the array is
// the reader core's.
void releaseRows(char** rows, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        std::free(rows[i]);
        rows[i] = nullptr;
    }
}

const char* const TypeWords[] = {"int", "float", "double", "char"};

// A declaration "<word> <name>(<nrow>,<ncol>", to the grammar of the scan
// format "%10s %100[^( \t](%ld,%ld)": the word is 1 to 10 characters other
// than white space, white space may follow, the name is 1 to maxNameLength
// characters other than "(", blank and tab, and each dimension may have white
// space and a sign before its digits. What follows the second dimension is
// not examined. A dimension outside int32 fails the declaration.
struct Declaration {
    char word[11];
    int32_t nrow, ncol;
};

bool scanDimension(const char*& p, int32_t* value)
{
    while (isFormatSpace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t magnitude = 0;
    bool inRange = true;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > 2147483648LL) {
            inRange = false;
            magnitude = 2147483648LL;  // keep consuming digits without overflow
        }
    }
    int64_t v = negative ? -magnitude : magnitude;
    if (!inRange || v > INT32_MAX || v < INT32_MIN) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool parseDeclaration(const char* line, char* name, int maxNameLength, Declaration* d)
{
    const char* p = line;
    while (isFormatSpace(static_cast<unsigned char>(*p))) ++p;
    int n = 0;
    while (*p && !isFormatSpace(static_cast<unsigned char>(*p)) && n < 10) d->word[n++] = *p++;
    d->word[n] = '\0';
    if (n == 0) return false;
    while (isFormatSpace(static_cast<unsigned char>(*p))) ++p;
    n = 0;
    while (*p && *p != '(' && *p != ' ' && *p != '\t' && n < maxNameLength) name[n++] = *p++;
    name[n] = '\0';
    if (n == 0 || *p != '(') return false;
    ++p;
    if (!scanDimension(p, &d->nrow) || *p != ',') return false;
    ++p;
    return scanDimension(p, &d->ncol);
}

int typeOfWord(const char* word)
{
    for (int t = 0; t < 4; ++t)
        if (std::strcmp(word, TypeWords[t]) == 0) return t + 1;
    return 0;
}

// Reads the next number of the matrix declared in header, into *single for
// a realMatrix ("%e") and into *value otherwise ("%le"): 0, or AmatReadError
// with the skip's text (also at the end of the file) or the number's.
int scanNumber(AmatInput* in, const AmatMatrix* header, double* value, float* single)
{
    if (amatTextSkip(in) != 0) return AmatReadError;
    // A number cut off by the end of the file is an error inside the matrix,
    // never the normal end, so the matrix is not taken as absent.
    const int scanned = header->type == realMatrix ? std::fscanf(in->fp, "%e", single)
                                                   : std::fscanf(in->fp, "%le", value);
    if (scanned == 1) return 0;
    formatMessage("Error when reading numeric data of matrix \"%s(%ld,%ld)\" from file\n\"%s\"\n",
                  shownText(header->name), static_cast<long>(header->nrow),
                  static_cast<long>(header->ncol), shownText(in->fileName));
    return AmatReadError;
}

// A char matrix whose rows end before its last: reason is "End-Of-File
// reached." or the system's error text.
int reportCharRows(const AmatInput* in, const AmatMatrix* header, const char* reason)
{
    formatMessage("Error reading data of text matrix \"%s(%ld,%ld)\" from file \"%s\":\n%s\n",
                  shownText(header->name), static_cast<long>(header->nrow),
                  static_cast<long>(header->ncol), shownText(in->fileName), reason);
    return AmatReadError;
}

const char* lineFailureText(LineResult got)
{
    return got == NoLineAtEnd ? "End-Of-File reached." : systemErrorText();
}

}  // namespace

int amatTextSkip(AmatInput* in)
{
    std::FILE* fp = in->fp;
    for (;;) {
        int c = std::getc(fp);
        if (c == '#') {
            do c = std::getc(fp);
            while (c != '\n' && c != EOF);
        }
        if (c == EOF) {
            if (std::ferror(fp)) {
                formatMessage("Error reading matrix header from file \"%s\":\n%s\n",
                              shownText(in->fileName), systemErrorText());
                return AmatReadError;
            }
            formatMessage("Error reading matrix header from file \"%s\":\n%s\n",
                          shownText(in->fileName), "End-of-File reached");
            return AmatEndOfFile;
        }
        if (isFormatSpace(c)) continue;
        if (std::ungetc(c, fp) == EOF) {
            formatMessage("Error reading matrix header from file \"%s\":\n%s\n",
                          shownText(in->fileName), systemErrorText());
            return AmatReadError;
        }
        return 0;
    }
}

int amatTextReadHeader(AmatInput* in, AmatMatrix* header, char* nameBuffer, int maxNameLength)
{
    int status = amatTextSkip(in);
    if (status != 0) return status;

    // The declaration line: at most 199 characters are examined; the rest of
    // a longer line is passed over, so that it is not taken as data.
    constexpr size_t LineLimit = 199;
    char line[LineLimit + 2];
    size_t length = 0;
    bool hadNewline = false;
    switch (readLine(in->fp, line, LineLimit, &length, &hadNewline)) {
    case NoLineAtEnd:
        formatMessage("Error reading matrix header from file \"%s\":\n%s\n",
                      shownText(in->fileName), "End-Of-File reached.");
        return AmatEndOfFile;
    case NoLineError:
        formatMessage("Error reading matrix header from file \"%s\":\n%s\n",
                      shownText(in->fileName), systemErrorText());
        return AmatReadError;
    case LineRead: break;
    }
    if (hadNewline) {
        line[length] = '\n';
        line[length + 1] = '\0';
    }

    Declaration d{};
    int type = 0;
    if (!parseDeclaration(line, nameBuffer, maxNameLength, &d) ||
        (type = typeOfWord(d.word)) == 0) {
        formatMessage(
            "Error scanning the following declaration on file \"%s\":\n%sExpected is: <type> "
            "<name> (<row_dimension>, <column_dimension>)\nwhere <type> is \"integer\", \"real\", "
            "\"double\" or \"char\" and\n<name> is the name of the matrix.\n",
            shownText(in->fileName), line);
        return AmatReadError;
    }
    header->nrow = d.nrow;
    header->ncol = d.ncol;
    header->type = type;

    if (header->name) {
        if (std::strcmp(header->name, nameBuffer) == 0) return 0;
        formatMessage("Error scanning the following declaration on file \"%s\":\n%sName of matrix "
                      "is wrong, should be \"%s\".\n",
                      shownText(in->fileName), line, header->name);
        return AmatNotAsRequired;
    }
    size_t nameLength = std::strlen(nameBuffer);
    char* copy = static_cast<char*>(std::malloc(nameLength + 1));
    if (!copy) {
        formatMessage("Error when reading matrix from file \"%s\",\nbecause it is not possible to "
                      "allocate storage for\nthe matrix name (length = %ld)\n:%s\n",
                      shownText(in->fileName), static_cast<long>(nameLength + 1),
                      systemErrorText());
        return AmatReadError;
    }
    std::memcpy(copy, nameBuffer, nameLength + 1);
    header->name = copy;
    return 0;
}

int amatTextReadData(AmatInput* in, AmatMatrix* header)
{
    switch (header->type) {
    case charMatrix: return amatTextReadChars(in, header);
    case integerMatrix:
    case realMatrix:
    case doubleMatrix:
    case doubleRowMatrix: return amatTextReadNumbers(in, header);
    default:
        formatMessage("Error should never occur when reading file \"%s\"\n(matrix.type = %ld).\n",
                      shownText(in->fileName), static_cast<long>(header->type));
        return AmatReadError;
    }
}

int amatTextReadNumbers(AmatInput* in, AmatMatrix* header)
{
    const int32_t nrow = header->nrow;
    const int32_t ncol = header->ncol;
    const int32_t type = header->type;
    // A doubleRowMatrix continues at the rows not yet read (a resumed read
    // stands at their data); every other read starts at the first row.
    // Rows without columns hold no number: there is nothing to walk through.
    const int32_t firstRow = type == doubleRowMatrix ? header->rowsRead : 0;
    for (int32_t i = firstRow; i < nrow && ncol > 0; ++i) {
        for (int32_t j = 0; j < ncol; ++j) {
            double value = 0;
            float single = 0;
            if (int status = scanNumber(in, header, &value, &single)) return status;
            const size_t k =
                static_cast<size_t>(i) + static_cast<size_t>(nrow) * static_cast<size_t>(j);
            switch (type) {
            case integerMatrix:
                static_cast<int32_t*>(header->data)[k] = amatDoubleToInt32(value);
                break;
            case realMatrix: static_cast<float*>(header->data)[k] = single; break;
            case doubleMatrix: static_cast<double*>(header->data)[k] = value; break;
            default: static_cast<double**>(header->data)[i][j] = value; break;
            }
        }
    }
    if (type == doubleRowMatrix) header->rowsRead = nrow;
    return 0;
}

int amatTextReadChars(AmatInput* in, AmatMatrix* header)
{
    const int32_t nrow = header->nrow;
    const int32_t ncol = header->ncol;
    char** rows = static_cast<char**>(header->data);
    for (int32_t i = 0; i < nrow; ++i) rows[i] = nullptr;

    auto textMatrixStorageFailure = [&](long characters) {
        formatMessage("Error when reading text matrix \"%s(%ld,%ld)\" from file \"%s\",\nsince it "
                      "is not possible to allocate storage for\n%ld characters.\n",
                      shownText(header->name), static_cast<long>(nrow), static_cast<long>(ncol),
                      shownText(in->fileName), characters);
        return AmatReadError;
    };

    int32_t longest = 0;
    if (nrow > 0) {
        // A row keeps at most ncol + 1 characters. No line can be longer than
        // what the file still holds, so the line buffer need not be either.
        size_t limit = static_cast<size_t>(ncol) + 1;
        int64_t remaining = amatRemainingBytes(in->fp);
        if (remaining >= 0 && static_cast<uint64_t>(remaining) < limit)
            limit = static_cast<size_t>(remaining);
        char* line = static_cast<char*>(std::malloc(limit + 1));
        if (!line) return textMatrixStorageFailure(static_cast<long>(ncol) + 2);

        for (int32_t i = 0; i < nrow; ++i) {
            size_t length = 0;
            bool hadNewline = false;
            LineResult got = readLine(in->fp, line, limit, &length, &hadNewline);
            if (got != LineRead) {
                reportCharRows(in, header, lineFailureText(got));
                releaseRows(rows, i);
                std::free(line);
                return AmatReadError;
            }
            // A NUL read from the file ends the row's text.
            size_t textLength = std::strlen(line);
            char* row = static_cast<char*>(std::malloc(textLength + 1));
            if (!row) {
                releaseRows(rows, i);
                std::free(line);
                return textMatrixStorageFailure(static_cast<long>(textLength) + 1);
            }
            std::memcpy(row, line, textLength + 1);
            rows[i] = row;
            longest = std::max(longest, static_cast<int32_t>(textLength));
        }
        std::free(line);
    }
    header->ncol = longest;
    return 0;
}

int amatTextSkipData(AmatInput* in, const AmatMatrix* header)
{
    if (header->type == charMatrix) {
        // One line a row, whatever the row's width; none of it is kept.
        for (int32_t i = 0; i < header->nrow; ++i) {
            char nothing[1];
            size_t length = 0;
            bool hadNewline = false;
            const LineResult got = readLine(in->fp, nothing, 0, &length, &hadNewline);
            if (got != LineRead) return reportCharRows(in, header, lineFailureText(got));
        }
        return 0;
    }
    // Every number is scanned, as a read would, since line breaks carry no
    // meaning. Each one takes a character at least, so a file that ends
    // ends the walk, however many numbers the header counts.
    const int64_t count = header->ncol > 0 ? static_cast<int64_t>(header->nrow) * header->ncol : 0;
    for (int64_t k = 0; k < count; ++k) {
        double value = 0;
        float single = 0;
        if (int status = scanNumber(in, header, &value, &single)) return status;
    }
    return 0;
}
