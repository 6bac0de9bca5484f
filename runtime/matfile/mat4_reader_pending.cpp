// Until the MAT level-4 reader is in, a binary input is refused like a file of
// an unknown format: status 4 with the format text.
#include "mat4_reader.h"

namespace {
int refuseBinary(const AmatInput* in)
{
    formatMessage("Error should never occur when reading file \"%s\"\n(FileFormat = %ld).\n",
                  shownText(in->fileName), static_cast<long>(in->format));
    return AmatReadError;
}
}  // namespace

int amatBinReadHeader(AmatInput* in, AmatMatrix*, char*, int, int* precision)
{
    *precision = 0;
    return refuseBinary(in);
}

int amatBinReadInt(AmatInput* in, AmatMatrix*) { return refuseBinary(in); }
int amatBinReadFloat(AmatInput* in, AmatMatrix*) { return refuseBinary(in); }
int amatBinReadDouble(AmatInput* in, AmatMatrix*) { return refuseBinary(in); }
int amatBinReadChars(AmatInput* in, AmatMatrix*, int, int) { return refuseBinary(in); }
