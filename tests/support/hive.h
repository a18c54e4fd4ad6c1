// Helpers of the hive and profile tests: UTF-16 files as regedit on Windows
// writes them, and the files that flushes leave beside a hive file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

// UTF-16LE bytes of UTF-8 text, without a byte-order mark.  Written apart
// from the program's own conversion so that a fault in one is not hidden by
// the same fault in the other.
inline std::string Utf16Of(const std::string& utf8)
{
    std::string out;
    auto unit = [&](unsigned u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = 0;
        std::size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c < 0xE0) {
            cp = c & 0x1F;
            n = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F;
            n = 3;
        } else {
            cp = c & 0x07;
            n = 4;
        }
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// A file as regedit's Unicode export: byte-order mark, then UTF-16LE.
inline std::string Utf16FileOf(const std::string& utf8)
{
    return "\xFF\xFE" + Utf16Of(utf8);
}

// The temporary files of flushes beside the hive file path, and the copies
// of damaged files that flushes kept there: names in its folder, sorted.
std::vector<std::string> FlushTemporaries(const std::filesystem::path& path);
std::vector<std::string> DamagedCopies(const std::filesystem::path& path);
