// Text feeds ('txtf'): a named text that viewers (plug-ins) follow. The video window and the
// playlist editor push their information texts into the two feeds the player registers.
#pragma once

#include "velmor/Dispatchable.h"

#include <string>
#include <vector>

namespace velmor {

// UI thread. Viewers are not owned; they remove themselves before they die. A viewer may add
// or remove viewers (itself included) while being notified: the notification walks a copy,
// and a viewer removed during it is not called afterwards.
class TextFeed final : public Dispatchable {
public:
    // Longest text kept, in characters; longer texts are cut.
    static constexpr std::size_t kMaxText = 1023;

    // id and description are static ANSI texts.
    TextFeed(const char *id, const char *description) : id_(id), description_(description) {}
    TextFeed(const TextFeed &) = delete;
    TextFeed &operator=(const TextFeed &) = delete;
    ~TextFeed() = default;

    const char *Id() const { return id_; }
    const std::u16string &Text() const { return text_; }
    bool AddViewer(Dispatchable *viewer);
    bool RemoveViewer(Dispatchable *viewer);
    // A null text counts as empty. Every viewer is told, even when the text is unchanged.
    void SetText(const char16_t *text);

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    bool Listed(Dispatchable *viewer) const;

    const char *id_;
    const char *description_;
    std::u16string text_;
    std::vector<Dispatchable *> viewers_;
};

} // namespace velmor
