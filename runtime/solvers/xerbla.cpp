// The argument-error routine of BLAS and LAPACK. The reference one prints and
// stops the process, which inside a host would end the host as well; the
// translated-code convention is that an argument error is ignored and the
// routine that found it returns. Every program and block that links the
// run-time carries this definition (see CMakeLists.txt); it keeps default
// visibility so that in a program it takes the place of the libraries' own.
// It stands alone, so that carrying it pulls nothing else of the run-time in.
#include "xerbla.h"

#include <cstddef>

#include "lapack_routines.h"

int XERBLA(const char*, const int*) { return 0; }

extern "C" __attribute__((visibility("default"))) int xerbla_(const char* srname, const int* info,
                                                              std::size_t)
{
    return XERBLA(srname, info);
}
