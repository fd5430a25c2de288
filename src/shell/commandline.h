#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the program was started with: `quillstone [OPTION]... [FILE]`, read as GNU programs read
// their arguments. FILE stays the bytes it was given, since a name the file system holds need
// not be valid UTF-8 and no QString carries such a name back unchanged.
// Not getopt_long: it complains on standard error under the full argv[0], keeps its place in the
// global optind, and stops at the first operand when POSIXLY_CORRECT is set.
struct CommandLine {
    // Set when the program answers and ends without a window: 0 after --help or --version,
    // 2 for a command line it cannot take.
    std::optional<int> exitCode;
    // What goes to standard output (the answer) or standard error (the complaint) before that.
    std::string output;
    std::string errors;
    // The file to open at start.
    std::optional<std::string> file;
    // --encoding=NAME: the character set every file of the run is read in, by the name the
    // program's table of sets gives it (TextCodec::find).
    std::optional<std::string> encoding;
    // --maximized and --minimized, as the show command that a launcher elsewhere passes:
    // 3 (maximized) or 7 (minimized, not active).
    std::optional<int> showCommand;
};

// Reads the arguments after argv[0]. An option may be abbreviated as long as it stays
// unambiguous; "--" ends the options. --help and --version answer at once, wherever they stand. More than one FILE is refused: the program edits one
// document, and a desktop that opens several files starts one program for each.
CommandLine parseCommandLine(int argc, const char* const* argv, std::string_view version);

// The path the Open command would have: absolute, "." and ".." taken out, still as bytes.
std::string absoluteFileSystemPath(const std::string& path);
