// What the readers of both formats and the reader core ask of an input's
// stream, below all of them: how much of the file is left, which bounds what
// a header may make them allocate or pass over.
#pragma once

#include <cstdint>
#include <cstdio>

// Bytes from the current position of fp to the end of its file, or -1 when
// the stream cannot tell (a pipe). The stream keeps its position.
int64_t amatRemainingBytes(std::FILE* fp);
