#include "commandline.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// No two options share a first letter, so any non-empty prefix names exactly one.
constexpr std::string_view longOptions[] = {"help", "version"};

std::optional<std::string_view> longOption(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    for (std::string_view option : longOptions) {
        if (option.starts_with(name))
            return option;
    }
    return std::nullopt;
}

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

std::string helpText()
{
    return "Usage: quillstone [OPTION]... [FILE]\n"
           "Show and edit the effects file in one window.\n"
           "With FILE, open it at start, as \"open effects.fxp\" would; FILE is taken\n"
           "byte for byte, so a name that is not valid UTF-8 opens too.\n"
           "\n"
           "      --help     display this help and exit\n"
           "      --version  output version information and exit\n"
           "\n"
           "Exit status: 0 when the window is closed, 1 when it cannot be built,\n"
           "2 for a command line that cannot be taken.\n";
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
            const std::optional<std::string_view> option = longOption(name);
            if (!option)
                return refusal("unrecognized option '" + std::string(argument) + "'");
            if (name.size() != written.size())
                return refusal("option '--" + std::string(*option) + "' doesn't allow an argument");
            return *option == "help" ? answer(helpText()) : answer(versionText(version));
        } else {
            return refusal("invalid option -- '" + std::string(argument.substr(1, 1)) + "'");
        }
    }
    if (operands.size() > 1)
        return refusal("extra operand '" + operands[1] + "'");
    CommandLine taken;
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
