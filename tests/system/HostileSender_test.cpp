// Another process throws random message-interface codes and malformed WM_COPYDATA at the
// player: afterwards it still runs, answers code 0 and keeps its playlist as it was.
#include "SystemTest.h"

#include <random>
#include <vector>

namespace velmor::systest {
namespace {

constexpr DWORD kHostileTimeoutMs = 250;
constexpr int kHostileMessages = 100000;

// Codes that legitimately end, restart or empty the player, and the character form of code 100
// (a wParam below 0x10000 legitimately adds an entry at its terminating zero). Everything else
// is fair game.
bool Legitimate(std::uint32_t code, WPARAM wParam) {
    constexpr std::uint32_t kSkipped[] = {
        135,  // restart: closes this player and starts another
        101,  // clear the playlist
        1101, // clear the playlist
    };
    for (std::uint32_t skipped : kSkipped)
        if (code == skipped)
            return true;
    return code == 100 && wParam < 0x10000;
}

class HostileSender : public SystemTest {
protected:
    // A player with three entries that name no file (nothing plays them for long).
    HWND StartWithEntries(Process &process) {
        HWND player = StartPlayer(process);
        if (!player)
            return nullptr;
        for (const std::wstring &name : kNames) {
            const Answer a = SendCopyData(player, 1100, Folder().Path(name));
            EXPECT_TRUE(a.answered && a.value == 1) << ToUtf8(name);
        }
        return player;
    }

    // Alive, answering, and the playlist as StartWithEntries left it.
    void ExpectIntact(HWND player, const Process &process) {
        ASSERT_TRUE(process.Running());
        const Answer version = SendCode(player, 0);
        ASSERT_TRUE(version.answered);
        EXPECT_EQ(version.value, kVersionWord);
        const Answer count = SendCode(player, 124);
        ASSERT_TRUE(count.answered);
        ASSERT_EQ(count.value, static_cast<LRESULT>(std::size(kNames)));
        for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
            EXPECT_EQ(EntryFileName(player, i), Folder().Path(kNames[i])) << "entry " << i;
    }

    static constexpr const wchar_t *kNames[] = {L"one.wav", L"two.wav", L"три.wav"};
};

TEST_F(HostileSender, RandomCodesLeaveThePlayerAliveAndItsPlaylistIntact) {
    Process process;
    HWND player = StartWithEntries(process);
    ASSERT_NE(player, nullptr);
    ExpectIntact(player, process);

    const std::uint32_t seed = GetTickCount();
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::uint32_t> any;
    std::uniform_int_distribution<std::uint32_t> tableCode(0, 3100);
    std::uniform_int_distribution<int> shape(0, 9);
    int unanswered = 0;
    int sent = 0;
    while (sent < kHostileMessages) {
        // Mostly codes the tables know (and their neighbours), some wholly random ones, and
        // arguments that are small numbers, -666, signed extremes or random addresses.
        const int s = shape(random);
        std::uint32_t code = s < 8 ? tableCode(random) : any(random);
        if (s == 8)
            code = 13003;
        WPARAM wParam = any(random);
        switch (shape(random)) {
        case 0:
            wParam = static_cast<WPARAM>(-666);
            break;
        case 1:
            wParam = wParam % 16;
            break;
        case 2:
            wParam = static_cast<WPARAM>(0x80000000u);
            break;
        case 3:
            wParam = 0x10000 + wParam % 0x00400000; // where an exe's own data lies
            break;
        default:
            break;
        }
        if (Legitimate(code, wParam))
            continue;
        ++sent;
        if (!SendCode(player, static_cast<LPARAM>(code), wParam, kHostileTimeoutMs).answered) {
            ++unanswered;
            ASSERT_TRUE(process.Running())
                << "player gone after code " << code << " wParam " << wParam << " seed " << seed;
        }
    }
    // Slow answers are allowed (a configuration write takes a while), a stuck player is not.
    EXPECT_LT(unanswered, kHostileMessages / 100) << "seed " << seed;
    ExpectIntact(player, process);
}

TEST_F(HostileSender, MalformedCopyDataIsRefusedOrTakenOnlyWithinItsBytes) {
    Process process;
    HWND player = StartWithEntries(process);
    ASSERT_NE(player, nullptr);

    struct Payload {
        const char *what;
        ULONG_PTR code;
        DWORD bytes;   // cbData as claimed
        bool nullData; // lpData null with the claimed size
    };
    // Every one of these must be refused (answer 0) and add nothing.
    constexpr Payload kRefused[] = {
        {"odd byte count", 1100, 3, false},
        {"one byte", 1100, 1, false},
        {"far beyond the payload limit", 1100, 1u << 20, false},
        {"just beyond the payload limit", 1100, 64 * 1024 + 2, false},
        {"ANSI beyond the limit", 100, 1u << 20, false},
        {"bookmark beyond the limit", 131, 1u << 20, false},
        {"unknown code", 0x7FFF1234, 16, false},
    };
    std::vector<char> big(1u << 20, 'A'); // no terminator anywhere
    for (const Payload &p : kRefused) {
        COPYDATASTRUCT data{};
        data.dwData = p.code;
        data.cbData = p.bytes;
        data.lpData = p.nullData ? nullptr : big.data();
        DWORD_PTR result = 99;
        const bool answered =
            SendMessageTimeoutW(player, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                SMTO_NORMAL, 5000, &result) != 0;
        EXPECT_TRUE(answered) << p.what;
        EXPECT_EQ(result, 0u) << p.what;
    }
    {
        // An empty claim names nothing: taken, nothing added.
        COPYDATASTRUCT data{1100, 0, nullptr};
        DWORD_PTR result = 99;
        EXPECT_NE(SendMessageTimeoutW(player, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                      SMTO_NORMAL, 5000, &result),
                  0);
    }
    ExpectIntact(player, process);

    // Without a terminator the text ends with the data: exactly those characters arrive.
    const std::wstring unterminated = Folder().Path(L"four.wav");
    COPYDATASTRUCT data{};
    data.dwData = 1100;
    data.cbData = static_cast<DWORD>(unterminated.size() * sizeof(wchar_t));
    std::vector<wchar_t> bytes(unterminated.begin(), unterminated.end());
    bytes.insert(bytes.end(), 64, L'X'); // beyond cbData: never read
    data.lpData = bytes.data();
    DWORD_PTR result = 0;
    ASSERT_NE(SendMessageTimeoutW(player, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                  SMTO_NORMAL, 5000, &result),
              0);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(SendCode(player, 124).value, 4);
    EXPECT_EQ(EntryFileName(player, 3), unterminated);
}

} // namespace
} // namespace velmor::systest
