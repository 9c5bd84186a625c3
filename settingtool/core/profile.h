// Profiles: a printer's configuration kept as a file of ITEM=VALUE lines, shared by the window
// (save and load) and the console tool (jobs and batch runs). A value is written as the
// console tool takes it: the option name of a choice, the text of an entry, OPTION,OPTION,...
// for the serial parameters, SLOT,FILE for a download bitmap, FILE for the logo.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap.h"
#include "catalog.h"
#include "command.h"
#include "panel_model.h"

namespace qdr {

// Reads a whole file; false when it cannot be opened or read, with the system's reason (not
// found, access denied) in `reason`.
using FileReader = std::function<bool(const std::u16string& path, std::vector<uint8_t>& bytes, std::u16string& reason)>;

// Version 2 added "{{" and "}}" for a brace; in version 1 every brace but a placeholder's
// stands for itself.
inline constexpr int kProfileVersion = 2;
inline constexpr std::string_view kProfileVersionPrefix = "# qdrset profile ";

struct ProfileLine {
    int line = 0;  // in the file, from 1
    std::u16string item;
    bool hasValue = false;
    std::u16string value;
};

struct ProfileError {
    int line = 0;  // 0: the file as a whole
    std::u16string reason;
};

// UTF-8 with or without a byte-order mark, LF or CRLF; blank lines and lines whose first
// non-blank character is "#" are skipped. The first line may name the format version
// ("# qdrset profile 2"); without it the profile is of version 1, and a newer version than
// kProfileVersion is refused. Blanks around the item name are dropped; the value keeps every
// character after the "=", in today's form: a version-1 value has its braces that stand for
// themselves doubled. Text that is not UTF-8, and malformed {n...} placeholders, are refused
// with their line.
bool ParseProfile(std::string_view bytes, std::vector<ProfileLine>& lines, ProfileError& error);

// The version line, then one ITEM or ITEM=VALUE per line (CRLF), in the order given.
std::string WriteProfile(const std::vector<ProfileLine>& lines);

// "line 3: reason", or the reason alone for the file as a whole.
std::u16string ProfileErrorText(const ProfileError& error);

// The folder part of a profile's path, with its trailing separator ("" for a bare name).
std::u16string ProfileFolder(std::u16string_view profilePath);
// A path of a profile line: relative paths are taken from the profile's folder.
std::u16string ResolveProfilePath(std::u16string_view folder, std::u16string_view path);
// The path as a profile in `folder` writes it: relative when the file lies in that folder
// or below it (letters compared without case, "/" and "\" alike), else unchanged.
std::u16string RelativeProfilePath(std::u16string_view folder, std::u16string_view path);

// Batch placeholders: {n} is the unit number, {n:0W} the number with at least W digits
// (leading zeros). "{{" and "}}" stand for a brace, so that a value can hold "{n}" as text;
// other text in braces is kept as written, except "{n:" that does not form a placeholder,
// which CheckPlaceholders refuses. CheckPlaceholders is the one check of a value's syntax,
// whether it comes from a profile, an ITEM=VALUE argument or the window; the expansions keep
// a malformed placeholder as written, so they never drop text.
bool HasPlaceholder(std::u16string_view value);
bool CheckPlaceholders(std::u16string_view value, std::u16string& error);
// The text a value stands for in unit `unit` of a batch.
std::u16string ExpandPlaceholders(std::u16string_view value, int64_t unit);
// The text a value stands for outside a batch, where it holds no placeholder: "{{" and "}}"
// are braces.
std::u16string LiteralValue(std::u16string_view value);
// A text written as a value that stands for it everywhere: every brace doubled.
std::u16string EscapeBraces(std::u16string_view text);
// Outside a batch a placeholder has no number to stand for: false, with the refusal, when
// `value` holds one.
bool RefusePlaceholder(std::u16string_view item, std::u16string_view value, std::u16string& error);

// Items whose values are passwords: transcripts and audit logs show kSecretMask instead.
bool IsSecretItem(std::u16string_view name);
inline constexpr std::u16string_view kSecretMask = u"****";

// What an item's panel shows: its lists with their selections, the entry text, the bitmap.
struct PanelState {
    std::vector<ChoiceList> lists;
    std::u16string editText;
    std::u16string bitmapPath;  // resolved; empty when no bitmap is given
    MonoBitmap bitmap;
    bool hasBitmap = false;

    // The entry the collect step reads (points into this state).
    PanelEntry Entry() const;
};

// Fills the panel as the value says, refusing what the panel would refuse (an unknown
// option, a key the entry field drops, a bitmap the conversion refuses). Relative bitmap
// paths are taken from `folder`. `error` is the line for the user.
bool PanelStateFromValue(const std::u16string& name, const SettingItem& item, bool hasValue,
                         const std::u16string& value, std::u16string_view folder, const FileReader& read,
                         PanelState& out, std::u16string& error);

// The one check of a profile's entry, for the window's save and load and for qdrset: the text
// `value` (placeholders filled in, braces as braces) fills the item's panel as the panel
// accepts it, and the collect step takes it into `item`, as Set would. `error` is the line for
// the user.
bool CheckProfileEntry(const std::u16string& name, SettingItem& item, bool hasValue, const std::u16string& value,
                       std::u16string_view folder, const FileReader& read, PanelState& state, std::u16string& error);

// The profile value of a panel's entries (`bitmapPath` as it is to be written). False with
// `error` when the entries cannot be written on one line. `hasValue` is false for items that
// take no value.
bool ValueFromEntry(const std::u16string& name, const SettingItem& item, const PanelEntry& entry,
                    const std::u16string& bitmapPath, bool& hasValue, std::u16string& value, std::u16string& error);

}  // namespace qdr
