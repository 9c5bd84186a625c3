#include "win/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include "winkit/handles.h"

namespace qdr {
namespace {

struct AlgorithmTraits {
    static BCRYPT_ALG_HANDLE Invalid() { return nullptr; }
    static void Close(BCRYPT_ALG_HANDLE h) { BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashTraits {
    static BCRYPT_HASH_HANDLE Invalid() { return nullptr; }
    static void Close(BCRYPT_HASH_HANDLE h) { BCryptDestroyHash(h); }
};

}  // namespace

std::u16string Sha256Hex(std::string_view bytes) {
    winkit::UniqueH<BCRYPT_ALG_HANDLE, AlgorithmTraits> algorithm;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return {};
    winkit::UniqueH<BCRYPT_HASH_HANDLE, HashTraits> hash;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm.get(), hash.put(), nullptr, 0, nullptr, 0, 0))) return {};
    // A profile is small: one call takes it whole.
    if (!bytes.empty() &&
        !BCRYPT_SUCCESS(BCryptHashData(hash.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                       static_cast<ULONG>(bytes.size()), 0)))
        return {};
    UCHAR digest[32] = {};
    if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest, sizeof digest, 0))) return {};
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string hex;
    for (UCHAR b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

}  // namespace qdr
