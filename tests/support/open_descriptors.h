// The number of file descriptors the process holds open, for tests that a
// reader or writer leaves none behind, on success and on every failure.
// Plain C library calls only: the fuzz targets use it too.
#pragma once

#include <dirent.h>

// Open file descriptors of the process (the listing's own not counted); -1
// when /proc/self/fd cannot be listed.
inline int openDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int n = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++n;
    closedir(dir);
    return n - 1;
}
