// ProfileFile over IniDocument and FileSystem; see IniProfileFile.h.
#include "platform/IniProfileFile.h"

#include <cstdint>
#include <utility>

namespace velmor {
namespace {

// The system reads at most this many characters of an integer value.
constexpr std::size_t kIntChars = 29;

// GetPrivateProfileInt as the system implements it: an empty value counts as missing; then an
// optional sign, an optional base prefix (0x, 0o, 0b) and digits of that base; anything else
// ends the number, and the value wraps modulo 2^32 (unsigned arithmetic, no overflow).
int ParseInt(std::string_view text, int def) {
    if (text.empty())
        return def;
    text = text.substr(0, kIntChars);
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        constexpr struct {
            char letter;
            std::uint32_t base;
        } kPrefixes[] = {{'x', 16}, {'o', 8}, {'b', 2}};
        for (const auto &prefix : kPrefixes) {
            if (text[i + 1] == prefix.letter) {
                base = prefix.base;
                i += 2;
                break;
            }
        }
    }
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit = 36;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'z')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

} // namespace

int ProfileIntValue(std::string_view text, int def) {
    return ParseInt(text, def);
}

IniProfileFile::IniProfileFile(FileSystem &fs, std::u16string path)
    : fs_(fs), path_(std::move(path)) {}

IniDocument IniProfileFile::Load() {
    const auto bytes = fs_.ReadFile(path_);
    if (!bytes)
        return {};
    return IniDocument::Parse(
        std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
}

std::optional<std::string> IniProfileFile::Read(std::string_view section, std::string_view key,
                                                std::size_t maxBytes) {
    auto value = Load().Get(section, key);
    if (!value)
        return std::nullopt;
    const std::size_t room = maxBytes == 0 ? 0 : maxBytes - 1;
    if (value->size() > room)
        value->resize(room);
    return value;
}

int IniProfileFile::ReadInt(std::string_view section, std::string_view key, int def) {
    const auto value = Load().Get(section, key);
    if (!value)
        return def;
    return ProfileIntValue(*value, def);
}

bool IniProfileFile::Write(std::string_view section, std::string_view key, const char *value) {
    BeginBatch();
    if (value)
        pending_->Set(section, key, value);
    else
        pending_->Remove(section, key);
    if (batchDepth_ > 1) {
        --batchDepth_;
        return true;
    }
    return CommitBatch();
}

void IniProfileFile::BeginBatch() {
    if (batchDepth_++ > 0)
        return;
    // A file that exists but cannot be read must not be replaced by the batch's keys alone.
    const auto bytes = fs_.ReadFile(path_);
    unreadable_ = !bytes && fs_.FileExists(path_);
    pending_ = bytes ? IniDocument::Parse(std::string_view(
                           reinterpret_cast<const char *>(bytes->data()), bytes->size()))
                     : IniDocument();
}

bool IniProfileFile::CommitBatch() {
    if (batchDepth_ == 0)
        return false;
    if (--batchDepth_ > 0)
        return true;
    const std::string text = pending_->Serialize();
    pending_.reset();
    if (unreadable_)
        return false;
    return fs_.WriteFileReplacing(path_, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace velmor
