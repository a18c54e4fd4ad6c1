// The hash of a name's bytes that the hive's and the variable table's indexes
// share: eight bytes at a time, mixed as in MurmurHash3's finaliser.  Hashes
// live only in memory, so the byte order of the machine does not matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline std::uint32_t HashNameBytes(std::string_view text)
{
    constexpr std::uint64_t MULTIPLIER = 0xff51afd7ed558ccdULL;
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ text.size();
    std::size_t i = 0;
    for (; text.size() - i >= sizeof(std::uint64_t); i += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 32;
    }
    std::uint64_t tail = 0; // byte by byte: a wide load of bytes just stored one by one stalls
    for (std::size_t k = 0; i + k < text.size(); ++k)
        tail |= std::uint64_t{static_cast<unsigned char>(text[i + k])} << (8 * k);
    hash = (hash ^ tail) * MULTIPLIER;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash);
}
