/*
 * Makes, fills and releases matrix records, whose name and storage are malloc blocks owned by the
 * record.
 */
#include "amat_records.h"

#include <cstdlib>

AmatMatrix* amatMatrixNew()
{
    auto* m = static_cast<AmatMatrix*>(std::calloc(1, sizeof(AmatMatrix)));
    if (!m) {
        formatMessage("Not possible to allocate storage for a matrix.\n");
        return nullptr;
    }
    return amatMatrixInit(m);
}

AmatMatrix* amatMatrixInit(AmatMatrix* m)
{
    *m = AmatMatrix{};
    return m;
}

void amatMatrixSet(char* name, int32_t nrow, int32_t ncol, int32_t type, void* data, AmatMatrix* m)
{
    // Old pointers are overwritten, not released.
    m->name = name;
    m->nrow = nrow;
    m->ncol = ncol;
    m->type = type;
    m->data = data;
    m->capacity = 0;
    m->rowsRead = 0;
}

void amatFreeRows(char** rows, int32_t n)
{
    if (!rows) return;
    for (int32_t i = 0; i < n; ++i) std::free(rows[i]);
    std::free(rows);
}

// Goes by type, and for row arrays by nrow, to find what data points to, so neither may change
// while the storage is held; the final reset makes a second call harmless.
void amatMatrixFree(AmatMatrix* m)
{
    if (!m) return;
    std::free(m->name);
    if (m->type == charMatrix || m->type == doubleRowMatrix)
        amatFreeRows(static_cast<char**>(m->data), m->nrow);
    else
        std::free(m->data);
    amatMatrixInit(m);
}
