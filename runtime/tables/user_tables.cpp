// The compiled-in user tables.
#include "user_tables.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"

namespace {

// Looks up a compiled-in table by name and hands out a pointer to its constant numbers, without
// copying them. usertab asks usertabFind for the index, checks the dimension and only then fills
// the caller's outputs; both write a failure into the shared message buffer before passing it to
// errorTrap.
constexpr double kTestTable1[] = {
    0, 0,   //
    1, 1,   //
    2, 4,   //
    3, 9,   //
    4, 16,  //
    5, 25,
};
constexpr double kTestTable2[] = {
    0, 0, 0,    //
    1, 2, 0.5,  //
    2, 4, 1,    //
    3, 6, 1.5,
};
// First input 0, 1, 2 down the first column, second input 0, 2, 4 along the
// first row; the corner is not read.
constexpr double kTestTable3[] = {
    0, 0, 2,  4,   //
    0, 0, 5,  15,  //
    1, 3, 10, 20,  //
    2, 6, 15, 25,
};

constexpr UsertabEntry kEntries[] = {
    {"TestTable_1", kTestTable1, 1, 6, 2},
    {"TestTable_2", kTestTable2, 1, 4, 3},
    {"TestTable_3", kTestTable3, 2, 4, 4},
};
constexpr int kEntryCount = sizeof kEntries / sizeof kEntries[0];

// The user tables report into a buffer of their own.
constinit char usertabMessage[500] = "";

}  // namespace

// Names are compared in order, so with duplicates the lower index wins. A null name matches no
// entry and appears as NoName in the message.
int usertabFind(const UsertabEntry* entries, int count, const char* name)
{
    for (int k = 0; k < count; ++k)
        if (name && std::strcmp(entries[k].name, name) == 0) return k;
    std::snprintf(usertabMessage, sizeof usertabMessage,
                  "The table matrix \"%s\" was not found in the user\n"
                  "supplied function \"usertab\" on file \"usertab\".\n",
                  name ? name : "NoName");
    errorTrap(usertabMessage);
}

int usertab(const char* tableName, int nipo, int dims[2], int* colWise, const double** data)
{
    const UsertabEntry& entry = kEntries[usertabFind(kEntries, kEntryCount, tableName)];
    // ndims counts inputs, not columns: TestTable_2 has three columns, x and two value columns,
    // but needs nipo 1.
    if (nipo != entry.ndims) {
        std::snprintf(usertabMessage, sizeof usertabMessage,
                      "%dD-interpolation required for %dD-table \"%s\"\n", nipo, entry.ndims,
                      tableName);
        errorTrap(usertabMessage);
    }
    *data = entry.data;
    *colWise = 0;
    dims[0] = entry.nrows;
    dims[1] = entry.ncols;
    return 0;
}
