// The seam through which every message box and yes/no question goes, so tests can answer
// them and no test ever blocks on a modal window.
#pragma once

#include <cstdint>
#include <string>

namespace velmor {

enum class BoxKind { Info, Warning, Error, YesNo };
enum class BoxAnswer { Ok, Yes, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // owner is an opaque window handle (0: no owner).
    virtual BoxAnswer Show(std::uintptr_t owner, const std::u16string &text,
                           const std::u16string &caption, BoxKind kind) = 0;
};

} // namespace velmor
