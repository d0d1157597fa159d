// The seam through which every message box, yes/no question and file dialog goes, so tests
// can answer them and no test ever blocks on a modal window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmor {

enum class BoxKind { Info, Warning, Error, YesNo };
enum class BoxAnswer { Ok, Yes, No };

enum class FileDialogKind {
    OpenFile,  // one existing file
    OpenFiles, // several existing files
    Save       // a name to write, overwriting after a question
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::OpenFile;
    std::u16string title;
    // Pairs of display text and patterns ("*.m3u;*.pls"), each ended by a zero character, the
    // list ended by one more.
    std::u16string filter;
    std::u16string defaultExtension; // without the dot; empty: none
    std::u16string folder;           // the first folder shown; empty: the dialog's choice
    std::u16string fileName;         // the name shown at first (save)
    std::size_t capacity = 260;      // characters the answer may hold
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // owner is an opaque window handle (0: no owner).
    virtual BoxAnswer Show(std::uintptr_t owner, const std::u16string &text,
                           const std::u16string &caption, BoxKind kind) = 0;
    // A file dialog; nullopt when cancelled. The answer is a full path; for OpenFiles with
    // more than one file chosen, the folder followed by the names, each ended by a zero
    // character. The process's current directory is the same afterwards.
    virtual std::optional<std::u16string> ChooseFile(std::uintptr_t owner,
                                                     const FileDialogRequest &request) {
        (void)owner;
        (void)request;
        return std::nullopt;
    }
    // Opens a document with the program the shell has for it; false when it could not.
    virtual bool OpenDocument(std::uintptr_t owner, const std::u16string &path) {
        (void)owner;
        (void)path;
        return false;
    }
};

} // namespace velmor
