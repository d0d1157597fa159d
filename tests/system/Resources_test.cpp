// The program module carries the Russian string table, decoded from its UTF-8 source.
#include "SystemTest.h"

namespace velmor::systest {
namespace {

std::wstring LoadText(HMODULE module, UINT id) {
    const wchar_t *text = nullptr;
    // Length 0 asks for a read-only pointer into the resource itself.
    const int n = LoadStringW(module, id, reinterpret_cast<wchar_t *>(&text), 0);
    return n > 0 && text != nullptr ? std::wstring(text, static_cast<std::size_t>(n))
                                    : std::wstring();
}

TEST(Resources, StringTableHoldsTheTextsVerbatim) {
    const std::wstring exe = JoinPath(DistDirectory(), L"Velmor.exe");
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "cannot load " << ToUtf8(exe);

    struct Case {
        UINT id;
        const wchar_t *text;
    };
    static constexpr Case kCases[] = {
        {4, L"Ошибка"},
        {5, L"Ошибка инициализации"},
        {10, L"Модуль (Plug-In) совершил недопустимую операцию.\r\nРекомендуем перезапустить "
             L"Velmor"},
        {203, L"Установка скина Velmor"},
        {222, L"Получение файла (%d%% завершено)\n%d/%d байт прочтено @ %d.%02d Kб/сек"},
        {339, L"Невозможно получить путь для 'временные'."},
        {347, L"Ошибка инициализации записи!\nПричина: Неизвестная ошибка."},
        {329, L"отсутствует   "},
        {371, L"Audio CD %c:"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(LoadText(module, c.id), c.text);
    }
    // A number the table does not hold loads nothing.
    EXPECT_EQ(LoadText(module, 9), L"");
    FreeLibrary(module);
}

} // namespace
} // namespace velmor::systest
