// The ProfileFile of the Windows program: the ANSI private-profile functions, with batches that
// replace the whole file at once.
#pragma once

#include "platform/ProfileFile.h"

#include <memory>
#include <string>

namespace velmor {

// iniPath is an ANSI path. Reads go to the file itself. A batch collects its writes; CommitBatch
// copies the file as it is then to a new file of a unique name beside it (ReplacementFile),
// writes there, flushes, and puts the copy in the file's place, so a process killed mid-save
// leaves the old file. Keys that others (plug-ins, with the profile functions) write to the file
// during the batch are kept: when the file changed while the copy was made, the copy is made
// again from the newer file. A write outside a batch is a batch of one.
// Test seam: with VELMOR_TEST_INI_WRITE_DELAY_MS=N in the environment, every key written to the
// copy is followed by an N ms sleep, so a test can kill the process mid-save.
std::unique_ptr<ProfileFile> MakeProfileFileWin32(std::string iniPath);

} // namespace velmor
