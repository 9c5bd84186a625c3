// The reading of an ini file ("profile") from its bytes, as the system's profile functions read
// it (GetPrivateProfileStringW): the installer reads config.ini from the bytes its check hashed,
// never again from the file's path, and gets the same driver name the system would.
//
// What the profile functions do, and this reading too (checked under wine against
// GetPrivateProfileStringW, installer/tests/win/profile_test.cpp):
//  - The encoding comes from the first bytes: a UTF-8, UTF-16LE or UTF-16BE byte-order mark, else
//    the system's ANSI code page. The mark itself is not part of the text.
//  - Lines end at every run of CR and LF characters (a CR alone ends a line too). Each line is
//    taken without the blanks at its ends: tab, LF, VT, FF, CR, space and ^Z (0x1A, DOS's end of
//    file).
//  - A line that starts with "[" and holds a "]" opens a section, named by the text between the
//    "[" and the last "]", without the blanks at its ends; what follows the "]" is ignored. A "["
//    without "]" is a key line like any other.
//  - Any other line is a key: the text before its first "=", without blanks at the end, and the
//    text after it, without blanks at the start, as its value; a line without "=" is a key
//    without a value. Lines before the first section belong to no section. A ";" starts no
//    comment of its own: ";Name=x" is a key named ";Name".
//  - Names and values end at a NUL character, as the system's strings do.
//  - A key is looked up in the first section of its name only, and the first key of its name in
//    it counts; names compare without regard to the case of ASCII letters.
//  - A value whose first character is a quote (" or ') and whose last one is the same quote, two
//    characters or more, is given without them. The value is cut to the buffer (its size less
//    one, for the terminator); when the whole value after its opening quote fits in the buffer,
//    its last character (the closing quote, or the last one kept) is dropped as well.
//  - A key that is not there, or has no "=", gives the fallback, without the spaces at its end
//    (but its first character), through the same quotes and cutting.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace hbt {

// The conversions of the two byte encodings a profile file may have, from the Windows layer (the
// system's ANSI code page, and UTF-8 with invalid bytes replaced as the system replaces them).
struct ProfileDecoders {
    std::function<std::u16string(std::string_view)> ansi;
    std::function<std::u16string(std::string_view)> utf8;
};

// The text of a profile file's bytes, its byte-order mark taken off. UTF-16 of an odd number of
// bytes is read as if a zero byte followed (the system reads past the end there).
std::u16string DecodeProfileText(std::string_view bytes, const ProfileDecoders& decoders);

// What GetPrivateProfileStringW gives for `key` in `section` of `text` into a buffer of
// `bufferChars` characters (terminator included): the value, or `fallback` when there is none.
// `section` and `key` are ASCII names without blanks at their ends.
std::u16string ProfileString(std::u16string_view text, std::u16string_view section, std::u16string_view key,
                             std::u16string_view fallback, size_t bufferChars);

}  // namespace hbt
