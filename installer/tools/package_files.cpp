// hbt_package_files: the files of the installer's lists that a driver package folder lacks,
// looked for as the installer looks for them on the given platform (file names compared
// without regard to case, as on Windows). The release script asks it, so that what a release
// demands of a package is what the installer itself demands.
//   hbt_package_files [--platform x64|x86] DIR
// Prints every missing file, relative to DIR with "/" between folders, one per line. Exit 0
// when none is missing, 1 when some are, 2 for a wrong command line or a DIR that is no folder.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core/check.h"
#include "core/platform.h"

namespace {

// The lists hold ASCII names only; anything else could never match them.
std::u16string AsciiLower(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text) out += static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

std::string ForPrint(const std::u16string& relative) {
    std::string out;
    for (char16_t c : relative) out += c == u'\\' ? '/' : static_cast<char>(c);
    return out;
}

int Usage() {
    std::fprintf(stderr, "usage: hbt_package_files [--platform x64|x86] DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int platform = hbt::kPlatformX64;
    int next = 1;
    if (argc == 4 && std::string(argv[1]) == "--platform") {
        const std::string name = argv[2];
        if (name == "x64") platform = hbt::kPlatformX64;
        else if (name == "x86") platform = hbt::kPlatformX86;
        else return Usage();
        next = 3;
    } else if (argc != 2) {
        return Usage();
    }
    const std::filesystem::path root = argv[next];
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
        std::fprintf(stderr, "hbt_package_files: %s is not a folder\n", root.c_str());
        return 2;
    }

    // Every file below the root, as "folder\name" in lower case.
    std::set<std::u16string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        std::string relative = it->path().lexically_relative(root).generic_string();
        for (char& c : relative)
            if (c == '/') c = '\\';
        files.insert(AsciiLower(relative));
    }
    if (error) {
        std::fprintf(stderr, "hbt_package_files: cannot list %s: %s\n", root.c_str(), error.message().c_str());
        return 2;
    }

    const std::vector<std::u16string> missing = hbt::MissingPackageFiles(platform, [&](const std::u16string& relative) {
        std::u16string lower;
        for (char16_t c : relative) lower += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        return files.count(lower) > 0;
    });
    for (const std::u16string& file : missing) std::printf("%s\n", ForPrint(file).c_str());
    return missing.empty() ? 0 : 1;
}
