#include "ansi.h"

namespace qdr {
namespace {

std::unique_ptr<AnsiCodec>& Current() {
    static std::unique_ptr<AnsiCodec> codec = MakeSystemAnsiCodec();
    return codec;
}

}  // namespace

void SetAnsiCodec(std::unique_ptr<AnsiCodec> codec) { Current() = codec ? std::move(codec) : MakeSystemAnsiCodec(); }

std::string ToAnsiBytes(std::u16string_view text) { return Current()->ToAnsi(text); }

std::u16string FromAnsiBytes(const uint8_t* bytes, size_t count) { return Current()->FromAnsi(bytes, count); }

}  // namespace qdr
