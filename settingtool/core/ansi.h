// The system ANSI code page is a seam: Windows converts with CP_ACP, the native build
// with iconv and a named code page (CP936 unless told otherwise).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qdr {

class AnsiCodec {
public:
    virtual ~AnsiCodec() = default;
    // UTF-16 to the code page; characters the code page lacks become what the platform's
    // conversion gives for them (the default character).
    virtual std::string ToAnsi(std::u16string_view text) const = 0;
    virtual std::u16string FromAnsi(const uint8_t* bytes, size_t count) const = 0;
};

// The platform's codec for the system code page.
std::unique_ptr<AnsiCodec> MakeSystemAnsiCodec();

// Replaces the codec that ToAnsiBytes and FromAnsiBytes use (tests); null restores the
// system codec. Not thread-safe: set it before any conversion runs.
void SetAnsiCodec(std::unique_ptr<AnsiCodec> codec);

// Converts to the system ANSI code page. The bytes before the terminating NUL are the
// string's contents (a std::string holds the NUL after them).
std::string ToAnsiBytes(std::u16string_view text);
std::u16string FromAnsiBytes(const uint8_t* bytes, size_t count);

}  // namespace qdr
