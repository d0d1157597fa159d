// The ProfileFile of the Windows program: the ANSI private-profile functions, with batches that
// replace the whole file at once.
#pragma once

#include "platform/ProfileFile.h"

#include <memory>
#include <string>

namespace velmor {

// iniPath is an ANSI path. Reads go to the file itself. A batch copies the file to
// "<iniPath>.new", writes there, and moves it over the file at CommitBatch (write-through), so a
// process killed mid-save leaves the old file; a stale ".new" from such a kill is overwritten by
// the next batch. A write outside a batch is a batch of one.
// Test seam: with VELMOR_TEST_INI_WRITE_DELAY_MS=N in the environment, every write inside a
// batch is followed by an N ms sleep, so a test can kill the process mid-save.
std::unique_ptr<ProfileFile> MakeProfileFileWin32(std::string iniPath);

} // namespace velmor
