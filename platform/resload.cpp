/*
 * Keeps one process-wide resource language and picks text by it. A language set explicitly holds;
 * otherwise the first lookup takes the user's and keeps it. String ids and engine messages are
 * both looked up through that choice, and patterns are filled in separately, with no shared state.
 */
#include "platform/resload.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

std::optional<ResLanguage> s_language;
bool s_bEngineMessagesFollowLanguage = false;

} // namespace

ResLanguage LanguageFromEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        // A lone "j" is no overrun: value[1] is then the terminating NUL.
        return (value[0] == 'j' && value[1] == 'a') ? ResLanguage::Japanese : ResLanguage::English;
    }
    return ResLanguage::English;
}

#ifdef _WIN32
// uilang_win32.cpp: apart, since <windows.h> names LoadString as a macro.
bool IsUserInterfaceJapanese();

ResLanguage LanguageOfUser()
{
    return IsUserInterfaceJapanese() ? ResLanguage::Japanese : ResLanguage::English;
}
#else
ResLanguage LanguageOfUser()
{
    return LanguageFromEnvironment();
}
#endif

ResLanguage GetResourceLanguage()
{
    if (!s_language) s_language = LanguageOfUser();
    return *s_language;
}

void SetResourceLanguage(ResLanguage language) { s_language = language; }

std::string LoadString(unsigned nID)
{
    auto table = GetStringTable(GetResourceLanguage());
    // The search needs the table in ascending nID order. It stops at the first id not below nID,
    // which may be a larger one, hence the equality test.
    auto it = std::lower_bound(table.begin(), table.end(), nID,
                               [](const StringEntry& e, unsigned id) { return e.nID < id; });
    if (it == table.end() || it->nID != nID) return {};
    return it->pszText;
}

void SetEngineMessagesFollowLanguage(bool bFollow) { s_bEngineMessagesFollowLanguage = bFollow; }

const char* EngineMessageText(const char* raised)
{
    for (const EngineMessageEntry& entry : GetEngineMessages()) {
        if (std::strcmp(raised, entry.pszRaised) != 0) continue;
        bool bEnglish = s_bEngineMessagesFollowLanguage && GetResourceLanguage() == ResLanguage::English;
        return bEnglish ? entry.pszEnglish : entry.pszShown;
    }
    // The caller's own pointer comes back, so it lasts only as long as raised does.
    return raised;
}

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        auto index = static_cast<std::size_t>(next - '1');
        // One digit counts: "%10" is argument 1 followed by "0". With two arguments "%3" gives
        // index 2 and is copied unchanged.
        if (pattern[i] == '%' && next >= '1' && next <= '9' && index < args.size()) {
            out += *(args.begin() + index);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
