/*
 * Turns a file name into an input positioned for reading matrices, and ends that input again.
 * amatOpen picks the format from the first byte, then reads the class matrix through
 * amatGetMatrix, the same path that later serves the caller, so the stream is left just behind it.
 * A non-null fp marks the input as open, and both amatClose and the take functions go by it. Texts
 * must therefore be taken before amatClose, and they then outlive it.
 */
#include "amat_open.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "matrix_reader.h"

namespace {

// Nulling fp marks the input closed, so a later amatClose returns at once instead of closing the
// stream twice.
void closeStream(AmatInput* in)
{
    if (in->fp) std::fclose(in->fp);
    in->fp = nullptr;
}

// Closes in after a failed open: nothing of it stays.
int failOpen(AmatInput* in, int result)
{
    // Runs after the message is formatted, because it frees the class rows that the message may
    // quote and may change errno.
    closeStream(in);
    std::free(in->fileName);
    in->fileName = nullptr;
    amatMatrixFree(&in->classMatrix);
    return result;
}

// Row k of the class matrix; a null row (all blanks on file) is empty.
const char* classRow(const AmatInput* in, int k)
{
    const auto* rows = static_cast<char* const*>(in->classMatrix.data);
    return rows && k < in->classMatrix.nrow && rows[k] ? rows[k] : "";
}

// Moves row k out of the class matrix. The null left behind keeps amatMatrixFree from releasing a
// text the caller now owns, and makes a second take return null.
char* takeRow(AmatInput* in, int k)
{
    auto** rows = static_cast<char**>(in->classMatrix.data);
    if (!in->fp || in->classMatrix.type != charMatrix || !rows || k >= in->classMatrix.nrow)
        return nullptr;
    char* row = rows[k];
    rows[k] = nullptr;
    return row;
}

}  // namespace

int amatOpen(const char* fileName, const char* className, const char* version, AmatInput* in)
{
    // All fields get a value before anything can fail, since failOpen releases whatever the record
    // holds.
    in->fileName = nullptr;
    in->fp = nullptr;
    in->format = textFormat;
    in->binTrans = 0;
    in->headerPending = 0;
    in->pendingPrecision = 0;
    amatMatrixInit(&in->classMatrix);
    amatMatrixInit(&in->header);
    const char* shownName = shownText(fileName);

    in->fp = fileName ? std::fopen(fileName, "r") : nullptr;
    if (!in->fp) {
        // fopen was not called for a null name, so errno gets a value of its own for the message.
        if (!fileName) errno = ENOENT;
        formatMessage("Not possible to open file \"%s\": %s\n", shownName, systemErrorText());
        return AmatOpenFailed;
    }
    // Kept as int so that EOF stays distinct from a data byte 0xFF.
    const int first = std::fgetc(in->fp);
    if (first == EOF) {
        formatMessage("Error reading first character from file \"%s\":\n%s\n", shownName,
                      std::feof(in->fp) ? "End-Of-File reached." : systemErrorText());
        return failOpen(in, AmatOpenFailed);
    }
    if (first == '#') {
        const int second = std::fgetc(in->fp);
        if (second == EOF) {
            const bool atEnd = std::feof(in->fp);
            formatMessage("Error reading matrix header from file \"%s\":\n%s\n", shownName,
                          atEnd ? "End-Of-File reached." : systemErrorText());
            return failOpen(in, atEnd ? AmatOpenEndOfFile : AmatOpenFailed);
        }
        // Only the two characters "#1" are consumed here; whatever follows them is left to the
        // matrix reader.
        if (second != '1') {
            formatMessage("Error reading format and version information in first line of \nfile "
                          "\"%s\": \"#%s\" expected, but \"#%c\" found.\n",
                          shownName, "1", second);
            return failOpen(in, AmatOpenFailed);
        }
        in->format = textFormat;
    } else {
        // A binary file is read from its first byte, in binary mode.
        in->format = binaryFormat;
        closeStream(in);
        in->fp = std::fopen(fileName, "rb");
        if (!in->fp) {
            formatMessage("Not possible to open file \"%s\": %s\n", shownName, systemErrorText());
            return failOpen(in, AmatOpenFailed);
        }
    }
    const size_t length = std::strlen(fileName) + 1;
    in->fileName = static_cast<char*>(std::malloc(length));
    if (!in->fileName) {
        formatMessage("Not possible to allocate enough storage in order to open\nfile \"%s\" for "
                      "reading of matrices:\n%s\n",
                      shownName, systemErrorText());
        return failOpen(in, AmatOpenFailed);
    }
    std::memcpy(in->fileName, fileName, length);

    // The class matrix stays empty with type voidMatrix, so the take functions return null, and
    // the file's first matrix is still unread.
    if (className && std::strcmp(className, "NoClass") == 0) return AmatOpened;

    // The record doubles as the requirement: only the type is fixed, while the null name and zero
    // dimensions accept anything, so that name and row count can be checked below with messages of
    // their own.
    in->classMatrix.type = charMatrix;
    switch (amatGetMatrix(in, &in->classMatrix)) {
    case AmatRead: break;
    case AmatNoElements:
    case AmatNotAsRequired: return failOpen(in, AmatClassNotChar);
    case AmatEndOfFile: return failOpen(in, AmatOpenEndOfFile);
    default: return failOpen(in, AmatOpenFailed);
    }
    const char* found = shownText(in->classMatrix.name);
    if (std::strcmp(found, "class") != 0 && std::strcmp(found, "Aclass") != 0) {
        formatMessage("Not possible to read matrices from file \"%s\",\nbecause the first matrix "
                      "on file (=\"%s\")\nhas not the name \"class\" or \"Aclass\".\n",
                      shownName, found);
        return failOpen(in, AmatClassWrong);
    }
    if (in->classMatrix.nrow < 3) {
        formatMessage(
            "Not possible to read matrices from file \"%s\",\nbecause matrix \"Aclass\" has less "
            "than 3 rows.\n(in the first row the class-name, in the second row\nthe version-number "
            "and in the third row the description text\nmust be stored)\n",
            shownName);
        return failOpen(in, AmatOpenFailed);
    }
    if (!className || std::strcmp(classRow(in, 0), className) != 0) {
        formatMessage(
            "Not possible to read matrices from file \"%s\",\nbecause the class name (= \"%s\") "
            "does not correspond to\nthe required class name (= \"%s\").\nNote, that the class "
            "name is stored in the first row\nof the first matrix \"Aclass\" on file.\n",
            shownName, classRow(in, 0), shownText(className));
        return failOpen(in, AmatClassWrong);
    }
    if (version && std::strcmp(classRow(in, 1), version) != 0) {
        formatMessage("Not possible to read matrices from file \"%s\",\nbecause the version number "
                      " (= \"%s\") does not correspond to\nthe required version number (= "
                      "\"%s\").\nNote, that the version number is stored in the second row\nof the "
                      "first matrix \"Aclass\" on file.\n",
                      shownName, classRow(in, 1), version);
        return failOpen(in, AmatVersionWrong);
    }
    // The fourth row is optional: with three rows, or another text there, binTrans keeps its 0.
    if (in->classMatrix.nrow >= 4 && std::strcmp(classRow(in, 3), "binTrans") == 0)
        in->binTrans = 1;
    return AmatOpened;
}

void amatClose(AmatInput* in)
{
    if (!in->fp) return;
    std::fclose(in->fp);
    in->fp = nullptr;
    std::free(in->fileName);
    in->fileName = nullptr;
    amatMatrixFree(&in->classMatrix);
    // Without a pending header the name in this work record is not the input's to free, so it is
    // only dropped by the reset below.
    if (in->headerPending)
        std::free(in->header.name);  // the pending header's name, which the input keeps
    in->header = AmatMatrix{};
    in->headerPending = 0;
}

int amatGetMatrix(AmatInput* in, AmatMatrix* m) { return amatGetMatrixReal(in, m, 0); }

char* amatTakeClassName(AmatInput* in) { return takeRow(in, 0); }
char* amatTakeVersion(AmatInput* in) { return takeRow(in, 1); }
char* amatTakeDescription(AmatInput* in) { return takeRow(in, 2); }
