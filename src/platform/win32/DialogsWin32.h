// The Dialogs of the Windows program: message boxes, or the test log that replaces them.
#pragma once

#include "platform/Dialogs.h"

#include <memory>

namespace velmor {

// Test seam: when VELMOR_TEST_DIALOGS names a file, no box is shown; instead the line
// "<kind>\t<caption>\t<text>\n" (UTF-8, kind info|error|yesno, line breaks in the texts written as
// the two characters \n) is appended to that file, and the answer is the next one of
// VELMOR_TEST_ANSWERS (comma-separated yes/no, consumed in order across the whole process; when
// unset or used up: Yes for questions, Ok otherwise). Any thread; boxes are modal to owner.
std::unique_ptr<Dialogs> MakeDialogsWin32();

} // namespace velmor
