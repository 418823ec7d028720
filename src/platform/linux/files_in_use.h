#pragma once

#include "platform/junk_files.h"

// Who has a file open, as far as this process can tell.

// What the processes this process may look into hold, through /proc: files
// open or mapped, working and root folders with every folder above them.
// Complete only for root; a user other than root sees its own processes,
// and not even those it may not trace.
FilesInUse findFilesInUse();

enum class OpenElsewhere {
    No,     // the kernel granted a write lease: no other descriptor or mapping exists
    Yes,    // the kernel refused it because someone else has the file open
    Unknown // leases are not available here (the filesystem, the kernel's settings)
};

// Asks the kernel whether anyone but the caller has the regular file open as
// `fd` (read-only, owned by the caller or with the right to take leases).
// When the answer is No, the lease stays until `fd` is closed, so nobody can
// open the file in between without waiting for that.
OpenElsewhere takeWriteLease(int fd);
