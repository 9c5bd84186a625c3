// SHA-256 (FIPS 180-4) of bytes in memory, for identities that must read the same on every
// machine: a profile's digest in a line's record, the identity of an audit log.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    void Add(const void* bytes, size_t length);
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    // The digest of everything added; the object is used up.
    Digest Finish();

private:
    void Block(const uint8_t* block);

    uint32_t state_[8];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes added
};

// The digest in lower-case hex, as sha256sum prints it.
std::string Sha256Hex(std::string_view bytes);

}  // namespace common
