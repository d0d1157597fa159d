// The fixture of the system tests: a fresh program folder and a main window class of its own
// per test, so suites run side by side; whatever the test started is ended afterwards.
#pragma once

#include "driver/Player.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmor::systest {

inline constexpr DWORD kStartTimeoutMs = 20000; // a cold Wine start under load is slow
inline constexpr DWORD kExitTimeoutMs = 15000;

// The ini every test starts from unless it brings its own: the first-run setup stays off.
inline constexpr std::string_view kQuietIni = "[VelmorReg]\r\nNeedReg=0\r\n";

class SystemTest : public ::testing::Test {
protected:
    // defaultClass: the test is about the default class name (its suite takes a lock).
    explicit SystemTest(bool defaultClass = false) : defaultClass_(defaultClass) {}

    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        tag_ = FromUtf8(std::string(info->test_suite_name()) + "." + info->name());
        className_ = defaultClass_ ? std::wstring(L"Velmor v1.x")
                                   : L"VT." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                         std::to_wstring(++serial_) + L"." +
                                         FromUtf8(info->test_suite_name()).substr(0, 24);
        folder_.emplace(tag_);
        ASSERT_TRUE(folder_->ok()) << "no program folder: is dist/Velmor/Velmor.exe built? ("
                                   << ToUtf8(DistDirectory()) << ")";
        ASSERT_TRUE(folder_->WriteIni(kQuietIni));
    }

    void TearDown() override {
        EndPlayersOfClass(className_);
        // A failed test keeps its folder (ini, dialog log) for a look afterwards.
        if (folder_ && !HasFailure())
            RemoveTree(folder_->Dir());
    }

    // The suites of real input and screenshots: their players show active.
    void DrivesDesktop() { drivesDesktop_ = true; }

    const PlayerFolder &Folder() const { return *folder_; }
    const std::wstring &ClassName() const { return className_; }
    std::wstring ClassArg() const {
        return defaultClass_ ? std::wstring() : L"/CLASS=" + className_ + L" ";
    }

    // Starts the folder's player with the test's class and /NOREG in front of args.
    Process Start(const std::wstring &args, StartOptions options = {}) const {
        options.args = ClassArg() + L"/NOREG " + args;
        options.activate = options.activate || drivesDesktop_;
        return Process::Start(*folder_, options);
    }

    // Starts a player and waits until it answers; nullptr (with a test failure) if it does not.
    HWND StartPlayer(Process &process, const std::wstring &args = {},
                     StartOptions options = {}) const {
        process = Start(args, std::move(options));
        EXPECT_TRUE(process.valid()) << "CreateProcess failed: " << GetLastError();
        if (!process.valid())
            return nullptr;
        HWND w = WaitForPlayer(className_, process.Pid(), kStartTimeoutMs);
        EXPECT_NE(w, nullptr) << "no answering main window of class " << ToUtf8(className_);
        return w;
    }

    // A start that is expected to end by itself: its exit code, or nullopt after the time-out.
    std::optional<DWORD> RunToExit(const std::wstring &args, StartOptions options = {},
                                   DWORD *elapsedMs = nullptr) const {
        const ULONGLONG begin = GetTickCount64();
        options.args = args;
        Process p = Process::Start(*folder_, options);
        if (!p.valid())
            return std::nullopt;
        const auto code = p.WaitExit(kExitTimeoutMs);
        if (elapsedMs != nullptr)
            *elapsedMs = static_cast<DWORD>(GetTickCount64() - begin);
        return code;
    }

private:
    inline static int serial_ = 0;
    bool defaultClass_;
    bool drivesDesktop_ = false;
    std::wstring tag_;
    std::wstring className_;
    std::optional<PlayerFolder> folder_;
};

} // namespace velmor::systest
