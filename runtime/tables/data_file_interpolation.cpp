// Grid interpolation in data-file matrices.
#include "data_file_interpolation.h"

#include <climits>
#include <cstdlib>

#include "core/console.h"
#include "data_table_cache.h"
#include "grid_interpolation.h"
#include "matfile/data_matrix_cache.h"
#include "table_messages.h"

namespace {

// Looks up named matrices in the data-file matrix cache and passes their elements to Interpolate
// as plain arrays with their sizes. Two of the entry points use the cached matrices directly,
// while the 2-D one first splits a single matrix into dimension, grid and value vectors. Those
// vectors are kept in dataTable2DCache under the index that findDataMatrix returns, so later calls
// for that matrix go straight to the interpolation.
const char* const kOutOfMemory = "Simulator is unfortunately out of memory.";

// A double matrix record, or null with nothing left allocated.
AmatMatrix* allocateDoubleMatrix(int nrow, int ncol)
{
    if (nrow < 0 || ncol < 0) return nullptr;
    AmatMatrix* m = amatMatrixNew();
    if (!m) return nullptr;
    const std::size_t count = static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol);
    // At least one element is requested, because malloc may return null for zero bytes and an
    // empty matrix would then look like exhausted memory.
    double* data = static_cast<double*>(std::malloc((count ? count : 1) * sizeof(double)));
    if (!data) {
        std::free(m);
        return nullptr;
    }
    amatMatrixSet(nullptr, nrow, ncol, doubleMatrix, data, m);
    return m;
}

// Accepts null, so a caller can pass a whole set of records of which only some were allocated. The
// contents go first, then the record itself.
void releaseMatrix(AmatMatrix* m)
{
    if (!m) return;
    amatMatrixFree(m);
    std::free(m);
}

const double* elements(const AmatMatrix* m) { return static_cast<const double*>(m->data); }

AmatMatrix* dataMatrix(const char* name)
{
    AmatMatrix* m = nullptr;
    findDataMatrix(name, doubleMatrix, &m);
    return m;
}

}  // namespace

AmatMatrix* newDoubleMatrix(int nrow, int ncol)
{
    AmatMatrix* m = allocateDoubleMatrix(nrow, ncol);
    if (!m) errorTrap(kOutOfMemory);
    return m;
}

double InterpolateFromDataFile(const char* dimsName, const char* gridName, const char* tableName,
                               const double* u, int urows, int ucols)
{
    initDataMatrixCache();
    const AmatMatrix* dims = dataMatrix(dimsName);
    const AmatMatrix* grid = dataMatrix(gridName);
    const AmatMatrix* table = dataMatrix(tableName);
    return Interpolate(elements(dims), dims->nrow, dims->ncol, elements(grid), grid->nrow,
                       grid->ncol, elements(table), table->nrow, table->ncol, u, urows, ucols);
}

double Interpolate1FromDataFile(const char* xName, const char* yName, double u)
{
    initDataMatrixCache();
    const AmatMatrix* x = dataMatrix(xName);
    const AmatMatrix* y = dataMatrix(yName);
    // The dimension vector lives here, not on the heap, so that a failure of
    // the interpolation's checks leaves nothing to release.
    const double dims[1] = {static_cast<double>(x->nrow) * x->ncol};
    const double point[1] = {u};
    return Interpolate(dims, 1, 1, elements(x), x->nrow, x->ncol, elements(y), y->nrow, y->ncol,
                       point, 1, 1);
}

double interpolateDataTable2D(const char* name, double u1, double u2)
{
    initDataMatrixCache();
    AmatMatrix* source = nullptr;
    const int index = findDataMatrix(name, doubleMatrix, &source);
    if (index < 0 || index >= DataMatrixCacheCapacity)
        tableFailure("Matrix \"%s\" has no place in the cache of 2-D data tables.\n", name);
    DataTable2DEntry& entry = dataTable2DCache[index];
    // The first row and first column hold the axes, so a 4 x 3 source gives m = 3 and n = 2.
    const int m = source->nrow - 1, n = source->ncol - 1;
    if (!entry.built) {
        if (m < 1 || n < 1)
            errorTrap("The dimension vector of a table must only contain positive integers.");
        AmatMatrix* dims = allocateDoubleMatrix(2, 1);
        AmatMatrix* grid = allocateDoubleMatrix(m + n, 1);
        // The product is formed in long long because m * n could overflow int before the
        // allocation sees it; too large a table is reported as out of memory.
        AmatMatrix* values =
            static_cast<long long>(m) * n <= INT_MAX ? allocateDoubleMatrix(m * n, 1) : nullptr;
        if (!dims || !grid || !values) {
            // Released before errorTrap, which ends the block call; the entry does not hold these
            // records yet.
            releaseMatrix(dims);
            releaseMatrix(grid);
            releaseMatrix(values);
            errorTrap(kOutOfMemory);
        }
        // The source is column by column: element (i, j) from 0 is
        // at[i + j * (m + 1)].
        const double* at = elements(source);
        double* d = static_cast<double*>(dims->data);
        double* g = static_cast<double*>(grid->data);
        double* v = static_cast<double*>(values->data);
        d[0] = m;
        d[1] = n;
        for (int i = 0; i < m; ++i) g[i] = at[i + 1];
        // Stepping m + 1 elements moves one column along the first row: with m = 3 and n = 2, g[3]
        // = at[4] and g[4] = at[8].
        for (int j = 0; j < n; ++j) g[m + j] = at[static_cast<std::size_t>(j + 1) * (m + 1)];
        // The values change from column order to row order, the second input varying fastest: with
        // m = 3 and n = 2, i = 1 and j = 0 copy at[6] to v[2].
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
                v[static_cast<std::size_t>(i) * n + j] =
                    at[(i + 1) + static_cast<std::size_t>(j + 1) * (m + 1)];
        // Marked built only now that every vector is complete.
        entry.dims = dims;
        entry.grid = grid;
        entry.values = values;
        entry.built = 1;
    }
    const double u[2] = {u1, u2};
    return Interpolate(elements(entry.dims), 2, 1, elements(entry.grid), entry.grid->nrow, 1,
                       elements(entry.values), entry.values->nrow, 1, u, 2, 1);
}
