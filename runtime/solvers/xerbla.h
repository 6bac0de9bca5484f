// The argument-error routine of BLAS and LAPACK (link symbol xerbla_,
// declared with the libraries' routines in lapack_routines.h): it does
// nothing and returns 0, so an argument error never stops the block.
#pragma once

int XERBLA(const char* srname, const int* info);
