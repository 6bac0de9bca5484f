// The argument-error routine of BLAS and LAPACK. The reference one prints and
// stops the process, which inside a host would end the host as well; the
// translated-code convention is that an argument error is ignored and the
// routine that found it returns. Every consumer of the run-time links this
// definition (see CMakeLists.txt), and it keeps default visibility so that
// it takes the place of the libraries' own.
#include <cstddef>

#include "lapack_routines.h"
#include "linear_solver.h"

extern "C" __attribute__((visibility("default"))) int xerbla_(const char* srname, const int* info,
                                                              std::size_t)
{
    return XERBLA(srname, info);
}
