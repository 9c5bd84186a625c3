// ODBC connection strings as a station is given them ("Driver={PostgreSQL Unicode};Server=db;
// Port=5432;Database=line;Uid=station;Pwd=secret;" or "DSN=line"): the password never shown.
#pragma once

#include <string>
#include <string_view>

namespace qdr::station {

inline constexpr std::u16string_view kPasswordMask = u"****";

// The text with the value of every PWD= and PASSWORD= attribute (any case, braced or not)
// replaced by "****", wherever such an attribute stands: in a connection string, or in a
// message that quotes one.
std::u16string MaskPasswords(std::u16string_view text);

// The password a connection string gives (its braces taken off, "}}" read as "}"); empty when
// it gives none.
std::u16string ConnectionPassword(std::u16string_view connection);

// A message for people: its passwords masked as above, and every occurrence of `secret` (the
// connection's own password, which a driver may quote in any form) masked too.
std::u16string HideSecret(std::u16string_view text, std::u16string_view secret);

}  // namespace qdr::station
