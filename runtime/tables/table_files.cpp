// The table-file cache.
#include "table_files.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "matfile/amat_open.h"
#include "matfile/message_buffer.h"
#include "table_messages.h"

// Reads each named table file once and hands out its matrices by name. A request first searches
// the list headed here; on a miss the file is opened, a node is appended and its matrices are
// chained to it one by one. Callers get pointers into these nodes, which stay valid until
// tableFilesRelease empties the list.
constinit TableFileNode* tableFileList = nullptr;

namespace {

void appendFile(TableFileNode* node)
{
    // end addresses the link to fill, so an empty list needs no case of its own: the head is then
    // that link.
    TableFileNode** end = &tableFileList;
    while (*end) end = &(*end)->next;
    *end = node;
}

}  // namespace

int qrvTableFileNameEqual(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = std::toupper(static_cast<unsigned char>(*a));
        const int cb = std::toupper(static_cast<unsigned char>(*b));
        // A name that is the start of another sorts first, because its terminating 0 is the
        // smaller code: "tab" against "TABLE" gives -1 at the fourth character.
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

TableFileNode* qrvTableLoadFile(const char* fileName, int* errorFlag)
{
    *errorFlag = 0;
    for (TableFileNode* node = tableFileList; node; node = node->next)
        if (qrvTableFileNameEqual(node->fileName, fileName) == 0) return node;

    // Printed in pieces, so that a name of any length shows whole.
    printText("... \"");
    printText(fileName);
    printLine("\" loading (tables for interpolation)");
    AmatInput input{};
    if (amatOpen(fileName, "NoClass", nullptr, &input) != 0) errorTrap(messageBuffer);

    // The stream is closed before any report, so that a failure leaves no
    // open file behind; the node keeps what was read so far.
    TableFileNode* node = static_cast<TableFileNode*>(std::malloc(sizeof(TableFileNode)));
    const std::size_t length = std::strlen(fileName);
    char* name = node ? static_cast<char*>(std::malloc(length + 1)) : nullptr;
    if (!name) {
        std::free(node);
        amatClose(&input);
        tableFailure("Not enough storage available to read matrices\nfrom file \"%s\".\n",
                     fileName);
    }
    std::memcpy(name, fileName, length + 1);
    *node = TableFileNode{name, nullptr, nullptr};
    // Linked before any matrix is read, so that after a read error the node is still reachable for
    // tableFilesRelease.
    appendFile(node);

    TableMatrixNode** end = &node->matrices;
    for (;;) {
        TableMatrixNode* item = static_cast<TableMatrixNode*>(std::malloc(sizeof(TableMatrixNode)));
        if (!item) {
            amatClose(&input);
            tableFailure("Not enough storage available to read matrix\nfrom file \"%s\".\n",
                         fileName);
        }
        item->next = nullptr;
        amatMatrixInit(&item->matrix);
        const int status = amatGetMatrix(&input, &item->matrix);
        if (status == AmatRead) {
            *end = item;
            end = &item->next;
            continue;
        }
        // End of file and a read error both come here with an item that was never linked; nothing
        // else could free it.
        amatMatrixFree(&item->matrix);
        std::free(item);
        if (status == AmatEndOfFile) break;
        amatClose(&input);
        errorTrap(messageBuffer);
    }
    amatClose(&input);
    return node;
}

AmatMatrix* qrvTableFindMatrix(TableFileNode* node, const char* name, int requiredType)
{
    for (TableMatrixNode* item = node->matrices; item; item = item->next) {
        // Unnamed matrices are skipped. Of several with the same name the first decides, even when
        // its type is the wrong one.
        if (!item->matrix.name || std::strcmp(item->matrix.name, name) != 0) continue;
        if (item->matrix.type != requiredType)
            tableFailure("Table matrix \"%s\" has not the required datatype\n", name);
        return &item->matrix;
    }
    tableFailure("Matrix \"%s\" not found on file \"%s\".\n", name, node->fileName);
}

void tableFilesRelease()
{
    while (tableFileList) {
        TableFileNode* node = tableFileList;
        // The head moves on before the node is freed, since the link is stored in the node.
        tableFileList = node->next;
        while (node->matrices) {
            TableMatrixNode* item = node->matrices;
            node->matrices = item->next;
            amatMatrixFree(&item->matrix);
            std::free(item);
        }
        std::free(node->fileName);
        std::free(node);
    }
}
