#include "commandline.h"

#include "core/textcodec.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <QCoreApplication>

namespace {

// The context the catalogues file the help under; it speaks the user's language once the
// program's catalogue is installed (see Application).
class CommandLineHelp {
    Q_DECLARE_TR_FUNCTIONS(CommandLineHelp)

public:
    static std::string text();
};

constexpr std::string_view longOptions[] = {"help", "version", "maximized", "minimized", "encoding"};

// The options whose name starts with `name`: the one it spells out in full, or every option it
// abbreviates.
std::vector<std::string_view> longOptionsNamed(std::string_view name)
{
    std::vector<std::string_view> named;
    if (name.empty())
        return named;
    for (std::string_view option : longOptions) {
        if (option == name)
            return {option};
        if (option.starts_with(name))
            named.push_back(option);
    }
    return named;
}

// The show command a launcher on another system would pass for the window's first showing.
constexpr int showMaximizedCommand = 3;
constexpr int showMinimizedNotActiveCommand = 7;

CommandLine refusal(const std::string& complaint)
{
    CommandLine refused;
    refused.exitCode = 2;
    refused.errors = "quillstone: " + complaint + "\nTry 'quillstone --help' for more information.\n";
    return refused;
}

CommandLine answer(std::string text)
{
    CommandLine answered;
    answered.exitCode = 0;
    answered.output = std::move(text);
    return answered;
}

std::string CommandLineHelp::text()
{
    return tr("Usage: quillstone [OPTION]... [FILE]\n"
           "Show and edit the effects file in one window.\n"
           "With FILE, open it at start, as \"open effects.fxp\" would; FILE is taken\n"
           "byte for byte, so a name that is not valid UTF-8 opens too.\n"
           "\n"
           "      --encoding=NAME  read every file in the character set NAME, not in the\n"
           "                       one its bytes tell: iconv's names, in any case\n"
           "                       (WINDOWS-1252, ISO-8859-7, KOI8-R, UTF-8, UTF-16LE ...)\n"
           "      --maximized      start with the window maximized\n"
           "      --minimized      start minimized: only the taskbar entry shows until\n"
           "                       the window is restored, in its normal size\n"
           "      --help           display this help and exit\n"
           "      --version        output version information and exit\n"
           "\n"
           "Exit status: 0 when the window is closed, 1 when it cannot be built,\n"
           "2 for a command line that cannot be taken.\n")
        .toStdString();
}

std::string versionText(std::string_view version)
{
    return "quillstone (Quillstone) " + std::string(version) +
           "\n"
           "Copyright 2026 Zelm Tevu and the Quillstone developers\n";
}

}

CommandLine parseCommandLine(int argc, const char* const* argv, std::string_view version)
{
    // Options are taken in order wherever they stand, and the first that decides ends the
    // reading; the operands are counted only then, as getopt_long and its programs do.
    std::vector<std::string> operands;
    std::optional<int> showCommand;
    std::optional<std::string> encoding;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            operands.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument.starts_with("--")) {
            const std::string_view written = argument.substr(2);
            const std::string_view name = written.substr(0, written.find('='));
            const std::vector<std::string_view> named = longOptionsNamed(name);
            if (named.empty())
                return refusal("unrecognized option '" + std::string(argument) + "'");
            if (named.size() > 1) {
                std::string possibilities;
                for (std::string_view option : named)
                    possibilities += " '--" + std::string(option) + "'";
                return refusal("option '" + std::string(argument) + "' is ambiguous; possibilities:" + possibilities);
            }
            const std::string_view option = named.front();
            if (option == "encoding") {
                // The value after "=", or the next argument, as getopt_long takes a required one.
                std::string_view value;
                if (name.size() != written.size())
                    value = written.substr(name.size() + 1);
                else if (i + 1 < argc)
                    value = argv[++i];
                else
                    return refusal("option '--encoding' requires an argument");
                const std::optional<TextCodec> codec = TextCodec::find(value);
                if (!codec)
                    return refusal("unknown or unsupported character set '" + std::string(value) + "'");
                encoding = codec->charsetName();
                continue;
            }
            if (name.size() != written.size())
                return refusal("option '--" + std::string(option) + "' doesn't allow an argument");
            if (option == "help")
                return answer(CommandLineHelp::text());
            if (option == "version")
                return answer(versionText(version));
            // The last of the two counts, as a later option overrides an earlier one.
            showCommand = option == "maximized" ? showMaximizedCommand : showMinimizedNotActiveCommand;
        } else {
            return refusal("invalid option -- '" + std::string(argument.substr(1, 1)) + "'");
        }
    }
    if (operands.size() > 1)
        return refusal("extra operand '" + operands[1] + "'");
    CommandLine taken;
    taken.showCommand = showCommand;
    taken.encoding = encoding;
    if (!operands.empty())
        taken.file = operands.front();
    return taken;
}

std::string absoluteFileSystemPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Without a current folder a relative name cannot be opened; the load then says so.
    if (error)
        return path;
    return absolute.lexically_normal().string();
}
