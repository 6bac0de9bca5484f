/*
 * Measures the rest of a file by seeking to its end and back; a position already past the end
 * counts as 0.
 */
#include "input_stream.h"

#include <sys/types.h>

int64_t amatRemainingBytes(std::FILE* fp)
{
    std::fpos_t saved;
    if (std::fgetpos(fp, &saved) != 0) return -1;
    const off_t here = ftello(fp);
    if (here < 0 || fseeko(fp, 0, SEEK_END) != 0) {
        std::fsetpos(fp, &saved);
        return -1;
    }
    const off_t end = ftello(fp);
    if (std::fsetpos(fp, &saved) != 0 || end < 0) return -1;
    return end > here ? static_cast<int64_t>(end - here) : 0;
}
