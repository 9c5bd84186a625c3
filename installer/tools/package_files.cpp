// hbt_package_files: the files of the installer's lists that a driver package folder lacks,
// looked for as the installer looks for them on the given platform (file names compared
// without regard to case, as on Windows), or the files and folders it holds that are on none of
// those lists. The release script asks it, so that what a release demands of a package, and
// lets into it, is what the installer itself names.
//   hbt_package_files [--platform x64|x86] DIR    the missing files
//   hbt_package_files --others DIR                everything that is no file of the lists, for
//                                                 either platform: each such file, and each
//                                                 folder that holds no file (with a closing "/")
// Prints one path per line, relative to DIR with "/" between folders. Exit 0 when there is
// none, 1 when there are some, 2 for a wrong command line or a DIR that cannot be read.
#include <cstdio>
#include <filesystem>
#include <map>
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
    std::fprintf(stderr, "usage: hbt_package_files [--platform x64|x86] DIR | --others DIR\n");
    return 2;
}

std::u16string LowerRelative(const std::filesystem::path& path, const std::filesystem::path& root) {
    std::string relative = path.lexically_relative(root).generic_string();
    for (char& c : relative)
        if (c == '/') c = '\\';
    return AsciiLower(relative);
}

// The parent folder of a relative path ("\" between folders), empty at the root.
std::u16string ParentOf(const std::u16string& relative) {
    const size_t slash = relative.rfind(u'\\');
    return slash == std::u16string::npos ? u"" : relative.substr(0, slash);
}

// Every entry below `root` that is no file of the installer's lists for x64 or x86.
int PrintOthers(const std::filesystem::path& root) {
    std::error_code error;
    std::set<std::u16string> files, folders;
    std::map<std::u16string, std::string> shown;  // lower case -> as written, "/" between folders
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::u16string relative = LowerRelative(it->path(), root);
        shown[relative] = it->path().lexically_relative(root).generic_string();
        const std::filesystem::file_status status = it->symlink_status(error);
        if (error) break;
        if (std::filesystem::is_directory(status)) folders.insert(relative);
        else files.insert(relative);  // a link or device is no file of the lists either
    }
    if (error) {
        std::fprintf(stderr, "hbt_package_files: cannot list %s: %s\n", root.c_str(), error.message().c_str());
        return 2;
    }
    // The files of the lists, where the installer looks for them.
    std::set<std::u16string> listed;
    for (const int platform : {hbt::kPlatformX64, hbt::kPlatformX86}) {
        hbt::MissingPackageFiles(platform, [&](const std::u16string& relative) {
            std::u16string lower;
            for (char16_t c : relative) lower += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
            if (files.count(lower) == 0) return false;
            listed.insert(lower);
            return true;
        });
    }
    // Folders that hold any file at all.
    std::set<std::u16string> filled;
    for (const std::u16string& file : files)
        for (std::u16string folder = ParentOf(file); !folder.empty(); folder = ParentOf(folder)) filled.insert(folder);
    int others = 0;
    for (const auto& [relative, written] : shown) {
        const bool folder = folders.count(relative) > 0;
        if (folder ? filled.count(relative) > 0 : listed.count(relative) > 0) continue;
        std::printf("%s%s\n", written.c_str(), folder ? "/" : "");
        ++others;
    }
    return others == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int platform = hbt::kPlatformX64;
    int next = 1;
    if (argc == 3 && std::string(argv[1]) == "--others") {
        const std::filesystem::path root = argv[2];
        std::error_code error;
        if (!std::filesystem::is_directory(root, error)) {
            std::fprintf(stderr, "hbt_package_files: %s is not a folder\n", root.c_str());
            return 2;
        }
        return PrintOthers(root);
    }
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
        files.insert(LowerRelative(it->path(), root));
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
