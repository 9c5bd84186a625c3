#include "core/package_list.h"

#include "core/check.h"
#include "core/decimal.h"
#include "core/path_text.h"
#include "core/utf8.h"

namespace hbt {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Why a relative path cannot name a file of the package, or empty when it can.
std::u16string PathProblem(const std::u16string& path) {
    if (path.empty()) return u"no path";
    if (path.front() == u'\\') return u"an absolute path";
    for (char16_t c : path)
        if (c == u':') return u"a drive or a stream";
        else if (c < 0x20) return u"a control character";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) end = path.size();
        const std::u16string_view part(path.data() + start, end - start);
        if (part.empty() || part == u"." || part == u"..") return u"an empty, \".\" or \"..\" part";
        start = end + 1;
    }
    return u"";
}

}  // namespace

bool PackageList::Holds(std::u16string_view path) const { return IndexOf(path).has_value(); }

std::optional<size_t> PackageList::IndexOf(std::u16string_view path) const {
    for (size_t i = 0; i < files.size(); ++i)
        if (common::SamePath(files[i].path, path)) return i;
    return std::nullopt;
}

std::vector<size_t> PackageList::FilesIn(std::u16string_view folder) const {
    std::vector<size_t> found;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::u16string_view path = files[i].path;
        if (path.size() <= folder.size() + 1 || path[folder.size()] != u'\\') continue;
        if (path.find(u'\\', folder.size() + 1) != std::u16string_view::npos) continue;  // in a sub-folder
        if (common::SamePath(path.substr(0, folder.size()), folder)) found.push_back(i);
    }
    return found;
}

std::optional<PackageList> ParsePackageList(std::string_view text, std::u16string& error) {
    PackageList list;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;

        const std::u16string where = u"line " + common::Decimal(lineNumber) + u": ";
        PackageFile file;
        bool hex = line.size() > 66;
        for (size_t i = 0; hex && i < 32; ++i) {
            const int high = HexValue(line[2 * i]), low = HexValue(line[2 * i + 1]);
            hex = high >= 0 && low >= 0;
            file.sha256[i] = static_cast<uint8_t>(hex ? high * 16 + low : 0);
        }
        if (!hex || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) {
            error = where + u"not \"SHA-256  PATH\"";
            return std::nullopt;
        }
        const std::optional<std::u16string> path = common::StrictUtf8ToUtf16(line.substr(66));
        if (!path) {
            error = where + u"the path is not UTF-8";
            return std::nullopt;
        }
        file.path = *path;
        for (char16_t& c : file.path)
            if (c == u'/') c = u'\\';
        const std::u16string problem = PathProblem(file.path);
        if (!problem.empty()) {
            error = where + problem;
            return std::nullopt;
        }
        if (list.Holds(file.path)) {
            error = where + file.path + u" comes twice";
            return std::nullopt;
        }
        list.files.push_back(std::move(file));
    }
    if (list.files.empty()) {
        error = u"no files";
        return std::nullopt;
    }
    return list;
}

PackageVerdict CheckPackage(const PackageList& list, int platform,
                            const std::function<PackageFileRead(const std::u16string&)>& read) {
    PackageVerdict verdict;
    for (const PackageFile& file : list.files) {
        const PackageFileRead found = read(file.path);
        PackageFileState state = found.state;
        if (state == PackageFileState::kMatches && found.sha256 != file.sha256) state = PackageFileState::kChanged;
        if (state != PackageFileState::kMatches) {
            verdict.state = state;
            verdict.file = file.path;
            verdict.error = found.error;
            return verdict;
        }
        ++verdict.filesChecked;
    }
    const std::u16string unlisted =
        FirstMissingPackageFile(platform, [&](const std::u16string& relative) { return list.Holds(relative); });
    if (!unlisted.empty()) {
        verdict.state = PackageFileState::kUnlisted;
        verdict.file = unlisted;
    }
    return verdict;
}

PackageVerdict DamagedListVerdict(std::u16string error) {
    PackageVerdict verdict;
    verdict.state = PackageFileState::kListDamaged;
    verdict.file = std::move(error);
    return verdict;
}

}  // namespace hbt
