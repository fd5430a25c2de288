/*
 * Holds the program's table of named character sets and a table from language codes to Windows
 * code pages, and looks both up by exact name. userLanguage reads the environment and
 * windowsCodePageFor turns its result into an entry of the set table, so each page the language
 * table names must be spelled there exactly as in the set table, or the lookup yields null.
 */
#include "core/charactersets.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Menu order: within each script, the first entry is the Windows page.
constexpr CharacterSet sets[] = {
    {"WINDOWS-1252", Script::Western, "Windows-1252"},
    {"ISO-8859-1", Script::Western, "ISO-8859-1"},
    {"ISO-8859-15", Script::Western, "ISO-8859-15"},
    {"MACINTOSH", Script::Western, "Mac Roman"},
    {"ISO-8859-3", Script::Western, "ISO-8859-3"},
    {"ISO-8859-14", Script::Western, "ISO-8859-14"},
    {"ISO-8859-10", Script::Western, "ISO-8859-10"},
    {"WINDOWS-1250", Script::CentralEuropean, "Windows-1250"},
    {"ISO-8859-2", Script::CentralEuropean, "ISO-8859-2"},
    {"ISO-8859-16", Script::CentralEuropean, "ISO-8859-16"},
    {"MAC-CENTRALEUROPE", Script::CentralEuropean, "Mac Central European"},
    {"WINDOWS-1251", Script::Cyrillic, "Windows-1251"},
    {"KOI8-R", Script::Cyrillic, "KOI8-R"},
    {"KOI8-U", Script::Cyrillic, "KOI8-U"},
    {"ISO-8859-5", Script::Cyrillic, "ISO-8859-5"},
    {"MAC-CYRILLIC", Script::Cyrillic, "Mac Cyrillic"},
    {"WINDOWS-1253", Script::Greek, "Windows-1253"},
    {"ISO-8859-7", Script::Greek, "ISO-8859-7"},
    {"WINDOWS-1254", Script::Turkish, "Windows-1254"},
    {"ISO-8859-9", Script::Turkish, "ISO-8859-9"},
    {"WINDOWS-1255", Script::Hebrew, "Windows-1255"},
    {"ISO-8859-8", Script::Hebrew, "ISO-8859-8"},
    {"WINDOWS-1256", Script::Arabic, "Windows-1256"},
    {"ISO-8859-6", Script::Arabic, "ISO-8859-6"},
    {"WINDOWS-1257", Script::Baltic, "Windows-1257"},
    {"ISO-8859-13", Script::Baltic, "ISO-8859-13"},
    {"ISO-8859-4", Script::Baltic, "ISO-8859-4"},
    {"WINDOWS-1258", Script::Vietnamese, "Windows-1258"},
    {"VISCII", Script::Vietnamese, "VISCII"},
    {"WINDOWS-874", Script::Thai, "Windows-874"},
    {"TIS-620", Script::Thai, "TIS-620"},
    {"CP437", Script::Dos, "CP437"},
    {"CP850", Script::Dos, "CP850"},
    {"CP858", Script::Dos, "CP858"},
    {"CP852", Script::Dos, "CP852"},
    {"CP866", Script::Dos, "CP866"},
    {"CP855", Script::Dos, "CP855"},
    {"CP737", Script::Dos, "CP737"},
    {"CP869", Script::Dos, "CP869"},
    {"CP857", Script::Dos, "CP857"},
    {"CP862", Script::Dos, "CP862"},
    {"CP775", Script::Dos, "CP775"},
    {"CP860", Script::Dos, "CP860"},
    {"CP861", Script::Dos, "CP861"},
    {"CP863", Script::Dos, "CP863"},
    {"CP865", Script::Dos, "CP865"},
    {"UTF-8", Script::Unicode, "UTF-8"},
    {"UTF-16LE", Script::Unicode, "UTF-16LE"},
    {"UTF-16BE", Script::Unicode, "UTF-16BE"},
    {"UTF-32LE", Script::Unicode, "UTF-32LE"},
    {"UTF-32BE", Script::Unicode, "UTF-32BE"},
};

// One row of the language table: a lower-case code as windowsCodePageFor builds it, and a name
// from the set table.
struct LanguagePage {
    std::string_view language;
    std::string_view page;
};

// The ANSI code page each Windows language version uses; Serbian follows its script.
constexpr LanguagePage pages[] = {
    {"cs", "WINDOWS-1250"}, {"hu", "WINDOWS-1250"}, {"pl", "WINDOWS-1250"}, {"ro", "WINDOWS-1250"},
    {"sk", "WINDOWS-1250"}, {"sl", "WINDOWS-1250"}, {"hr", "WINDOWS-1250"}, {"bs", "WINDOWS-1250"},
    {"sq", "WINDOWS-1250"}, {"sr@latin", "WINDOWS-1250"},
    {"ru", "WINDOWS-1251"}, {"uk", "WINDOWS-1251"}, {"be", "WINDOWS-1251"}, {"bg", "WINDOWS-1251"},
    {"mk", "WINDOWS-1251"}, {"sr", "WINDOWS-1251"}, {"kk", "WINDOWS-1251"}, {"ky", "WINDOWS-1251"},
    {"tt", "WINDOWS-1251"}, {"mn", "WINDOWS-1251"}, {"ba", "WINDOWS-1251"},
    {"en", "WINDOWS-1252"}, {"de", "WINDOWS-1252"}, {"fr", "WINDOWS-1252"}, {"es", "WINDOWS-1252"},
    {"it", "WINDOWS-1252"}, {"pt", "WINDOWS-1252"}, {"nl", "WINDOWS-1252"}, {"da", "WINDOWS-1252"},
    {"sv", "WINDOWS-1252"}, {"nb", "WINDOWS-1252"}, {"nn", "WINDOWS-1252"}, {"no", "WINDOWS-1252"},
    {"fi", "WINDOWS-1252"}, {"is", "WINDOWS-1252"}, {"ga", "WINDOWS-1252"}, {"ca", "WINDOWS-1252"},
    {"eu", "WINDOWS-1252"}, {"gl", "WINDOWS-1252"}, {"af", "WINDOWS-1252"}, {"id", "WINDOWS-1252"},
    {"ms", "WINDOWS-1252"}, {"sw", "WINDOWS-1252"}, {"fo", "WINDOWS-1252"}, {"fy", "WINDOWS-1252"},
    {"lb", "WINDOWS-1252"}, {"rm", "WINDOWS-1252"},
    {"el", "WINDOWS-1253"},
    {"tr", "WINDOWS-1254"}, {"az", "WINDOWS-1254"}, {"uz", "WINDOWS-1254"},
    {"he", "WINDOWS-1255"}, {"yi", "WINDOWS-1255"},
    {"ar", "WINDOWS-1256"}, {"fa", "WINDOWS-1256"}, {"ur", "WINDOWS-1256"},
    {"et", "WINDOWS-1257"}, {"lv", "WINDOWS-1257"}, {"lt", "WINDOWS-1257"},
    {"vi", "WINDOWS-1258"},
    {"th", "WINDOWS-874"},
};

// ASCII letters only, so a code ends at the first '_', '.', '@' or digit.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

std::span<const CharacterSet> characterSets() { return sets; }

// A linear, case-sensitive search; the pointer it returns is into the static table and stays valid
// for the program's life.
const CharacterSet* characterSetNamed(std::string_view name)
{
    const auto found = std::find_if(std::begin(sets), std::end(sets), [&](const CharacterSet& set) { return set.name == name; });
    return found == std::end(sets) ? nullptr : found;
}

// Keeps the leading letters, lower-cased: "pt_BR.UTF-8" gives "pt", hence WINDOWS-1252; "ja_JP"
// gives "ja", which no row holds, hence null; an empty string gives null too.
const CharacterSet* windowsCodePageFor(std::string_view language)
{
    std::string code;
    for (std::size_t i = 0; i < language.size() && isLetter(language[i]); ++i)
        code += lower(language[i]);
    // "C.UTF-8" also reduces to "c" here, so it is read as English.
    if (code == "c" || code == "posix")
        code = "en";
    // Serbian in Latin letters, as glibc's locales name it.
    if (code == "sr" && language.find("@latin") != std::string_view::npos)
        code = "sr@latin";
    for (const LanguagePage& page : pages) {
        if (page.language == code)
            return characterSetNamed(page.page);
    }
    return nullptr;
}

// Returns the value as it stands, region and encoding included ("de_DE.UTF-8"), which
// windowsCodePageFor trims itself.
std::string userLanguage()
{
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable is skipped like an unset one, so the next in order decides.
        if (value && *value) {
            const std::string_view whole(value);
            // LANGUAGE may list several languages, as "de:en"; only "de" is kept. With no colon,
            // find gives npos and the whole value is kept.
            return std::string(whole.substr(0, whole.find(':')));
        }
    }
    return "C";
}
