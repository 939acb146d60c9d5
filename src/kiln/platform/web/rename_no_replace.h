// Emscripten's libc has no renameat2. The desktop's file calls (posix_files.cpp) are built
// for the browser with this one in front of them: a rename that refuses to replace what is at
// `to`. Checking first and renaming after is safe there, where the file system belongs to the
// page and the page has one thread.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)

static inline int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                            unsigned int flags) {
  struct stat there;
  if ((flags & RENAME_NOREPLACE) && fstatat(toFolder, to, &there, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(fromFolder, from, toFolder, to);
}
#endif
