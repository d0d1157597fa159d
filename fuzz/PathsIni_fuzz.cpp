// Fuzz target for paths.ini value expansion: any value, with variables and folders of any
// length, must expand within its 1024-byte buffer.
#include "FuzzMain.h"

#include "core/PathsIni.h"

#include "platform/Environment.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>


namespace {

// Every variable is defined except those starting with 'U'; its value repeats the name up to
// a length taken from the input, so long substitutions are exercised too.
class FuzzEnvironment final : public velmor::Environment {
public:
    explicit FuzzEnvironment(std::size_t valueLength) : valueLength_(valueLength) {}
    std::optional<std::string> Variable(std::string_view name) override {
        if (name.size() > velmor::kExpandNameMax)
            std::abort(); // names are cut before the lookup
        if (!name.empty() && name.front() == 'U')
            return std::nullopt;
        std::string value;
        while (value.size() < valueLength_)
            value += name.empty() ? std::string_view("x") : name;
        return value;
    }
    std::optional<std::string> ShellFolder(int csidl) override {
        if (csidl % 3 == 0)
            return std::nullopt;
        return std::string(valueLength_, 'F');
    }

private:
    std::size_t valueLength_;
};

void Check(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return;
    FuzzEnvironment env(static_cast<std::size_t>(data[0]) * 8);
    const std::string value(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::string expanded = velmor::ExpandValue(value, env);
    if (expanded.size() > velmor::kPathsIniValueBytes - 1)
        std::abort();
    const std::string trimmed = velmor::TrimDirectory(expanded);
    if (trimmed.size() > expanded.size())
        std::abort();
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) { Check(data, size); }
