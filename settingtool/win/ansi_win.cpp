// The system ANSI code page on Windows: CP_ACP with the platform's default character.
#include <windows.h>

#include "core/ansi.h"
#include "winkit/wide.h"

using winkit::W;

namespace qdr {
namespace {

class WinAnsiCodec final : public AnsiCodec {
public:
    std::string ToAnsi(std::u16string_view text) const override {
        if (text.empty()) return {};
        const int n = static_cast<int>(text.size());
        const int size = WideCharToMultiByte(CP_ACP, 0, W(text.data()), n, nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
        if (size > 0) WideCharToMultiByte(CP_ACP, 0, W(text.data()), n, out.data(), size, nullptr, nullptr);
        return out;
    }

    std::u16string FromAnsi(const uint8_t* bytes, size_t count) const override {
        if (count == 0) return {};
        const auto* s = reinterpret_cast<const char*>(bytes);
        const int n = static_cast<int>(count);
        const int size = MultiByteToWideChar(CP_ACP, 0, s, n, nullptr, 0);
        std::u16string out(static_cast<size_t>(size > 0 ? size : 0), u'\0');
        if (size > 0) MultiByteToWideChar(CP_ACP, 0, s, n, reinterpret_cast<wchar_t*>(out.data()), size);
        return out;
    }
};

}  // namespace

std::unique_ptr<AnsiCodec> MakeSystemAnsiCodec() { return std::make_unique<WinAnsiCodec>(); }

}  // namespace qdr
