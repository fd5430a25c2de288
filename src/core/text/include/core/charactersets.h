#pragma once

#include <span>
#include <string>
#include <string_view>

// The character sets the program offers by name, in the order a menu lists them, each with the
// script it is for. Every other single-byte set iconv knows is held too (TextCodec::find); these
// are the ones worth a place in a list.
enum class Script {
    Western, CentralEuropean, Cyrillic, Greek, Turkish, Hebrew, Arabic, Baltic, Vietnamese, Thai, Dos, Unicode
};

struct CharacterSet {
    std::string_view name;    // iconv's name, as TextCodec::charsetName() gives it
    Script script;
    std::string_view label;   // as a user knows it: "Windows-1252", "Mac Roman"
};

std::span<const CharacterSet> characterSets();

// The entry for `name` exactly as the table spells it, or null.
const CharacterSet* characterSetNamed(std::string_view name);

// The Windows code page that a Windows in the user's language writes its 8-bit text in: the
// ISO 639 code at the head of `language` ("de", "pt_BR", "sr@latin"), or null for a language
// whose page is none of the single-byte ones (Chinese, Japanese, Korean) or that is unknown.
const CharacterSet* windowsCodePageFor(std::string_view language);

// The user's language as gettext looks for it: the first entry of LANGUAGE, else LC_ALL,
// LC_MESSAGES, LANG; "C" and "POSIX" are English.
std::string userLanguage();
