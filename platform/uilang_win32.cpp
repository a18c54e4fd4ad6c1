// The user's interface language on Windows (LanguageOfUser in resload.cpp).
#include <windows.h>

bool IsUserInterfaceJapanese()
{
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
}
