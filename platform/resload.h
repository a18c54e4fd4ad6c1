// Resource loading: the language of the resources and string lookup.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "res/strings.h"

// The language a desktop program would pick from the environment: the first
// of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides; a value
// beginning with "ja" selects Japanese, anything else (or nothing) English.
ResLanguage LanguageFromEnvironment();

// The language of the user's desktop: on Windows the user's interface
// language (Japanese when its primary language is Japanese, else English),
// elsewhere LanguageFromEnvironment().
ResLanguage LanguageOfUser();

// The language the resources are loaded in; LanguageOfUser() on first use
// unless set before.
ResLanguage GetResourceLanguage();
void SetResourceLanguage(ResLanguage language);

// The text of string resource nID in the resource language; empty when the
// table holds no such id.  Windows' LoadString (a macro of <windows.h>, for
// resources compiled into a module) is not used: the name is ours.
#ifdef LoadString
#undef LoadString
#endif
std::string LoadString(unsigned nID);

// Replaces %1, %2, ... in pattern (a string resource) by the arguments, in
// one pass, so that an argument holding "%2" stays as it is.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);

// Engine messages: by default each is shown in the program's own text,
// Japanese in every language, as the window shows it.  A front end that
// follows the language (the terminal calculator) sets this: under an
// English resource language they are then shown in English.
void SetEngineMessagesFollowLanguage(bool bFollow);
// The text to show for an engine message raised as raised ("syntax error",
// the lexer's texts); any other text is shown as it is.
const char* EngineMessageText(const char* raised);
