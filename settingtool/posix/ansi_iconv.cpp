#include "posix/ansi_iconv.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace qdr {
namespace {

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv_open ") + from + " -> " + to);
    }
    ~IconvHandle() { iconv_close(cd_); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts one unit at a time on failure, substituting `replacement`, so that an
// unmappable character costs one replacement and never the rest of the text.
template <typename Out>
void Convert(iconv_t cd, const char* in, size_t in_len, size_t unit, Out& out, const char* replacement,
             size_t replacement_len) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[256];
    auto* src = const_cast<char*>(in);
    size_t left = in_len;
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(reinterpret_cast<const typename Out::value_type*>(buffer),
                   static_cast<size_t>(dst - buffer) / sizeof(typename Out::value_type));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: skip one input unit and put the replacement in its place.
            size_t skip = unit < left ? unit : left;
            src += skip;
            left -= skip;
            out.append(reinterpret_cast<const typename Out::value_type*>(replacement),
                       replacement_len / sizeof(typename Out::value_type));
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

class IconvAnsiCodec final : public AnsiCodec {
public:
    explicit IconvAnsiCodec(const std::string& code_page)
        : to_ansi_(code_page.c_str(), "UTF-16LE"), from_ansi_("UTF-16LE", code_page.c_str()) {}

    // An iconv descriptor keeps its state between calls: one conversion at a time, since runs
    // on several ports convert at once.
    std::string ToAnsi(std::u16string_view text) const override {
        std::string out;
        const std::lock_guard<std::mutex> lock(mutex_);
        Convert(to_ansi_.get(), reinterpret_cast<const char*>(text.data()), text.size() * 2, 2, out, "?", 1);
        return out;
    }

    std::u16string FromAnsi(const uint8_t* bytes, size_t count) const override {
        std::u16string out;
        static const char16_t kReplacement = 0xFFFD;
        const std::lock_guard<std::mutex> lock(mutex_);
        Convert(from_ansi_.get(), reinterpret_cast<const char*>(bytes), count, 1, out,
                reinterpret_cast<const char*>(&kReplacement), 2);
        return out;
    }

private:
    mutable std::mutex mutex_;
    IconvHandle to_ansi_;
    IconvHandle from_ansi_;
};

}  // namespace

std::unique_ptr<AnsiCodec> MakeIconvAnsiCodec(const std::string& code_page) {
    return std::make_unique<IconvAnsiCodec>(code_page);
}

// QDR_ANSI_CODEPAGE names the code page natively (default CP936, the tool's home market).
std::unique_ptr<AnsiCodec> MakeSystemAnsiCodec() {
    const char* name = std::getenv("QDR_ANSI_CODEPAGE");
    return MakeIconvAnsiCodec(name && *name ? name : "CP936");
}

}  // namespace qdr
