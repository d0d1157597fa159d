// The Dialogs of the Windows program: message boxes, or the test log that replaces them.
#pragma once

#include "platform/Dialogs.h"

#include <memory>

namespace velmor {

// Test seam: when VELMOR_TEST_DIALOGS names a file, no box is shown; instead the line
// "<kind>\t<caption>\t<text>\n" (UTF-8, kind info|error|yesno, line breaks in the texts written as
// the two characters \n) is appended to that file, and the answer is the next one of
// VELMOR_TEST_ANSWERS (comma-separated yes/no, consumed in order across the whole process; when
// unset or used up: Yes for questions, Ok otherwise). File dialogs are logged the same way as
// "<openfile|openfiles|savefile>\t<title>\t<first folder>\t<answer>\n" and answered from
// VELMOR_TEST_FILE_ANSWERS: answers ended by '|', an empty one (or none left) cancels, and '*'
// stands for the zero characters between the folder and the names of a multiple selection.
// Documents opened with the shell are logged as "shell\topen\t<path>\n" instead. Any thread;
// boxes and dialogs are modal to owner.
std::unique_ptr<Dialogs> MakeDialogsWin32();

} // namespace velmor
