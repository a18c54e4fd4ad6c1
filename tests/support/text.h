// Text for tests.
#pragma once

#include <cstddef>
#include <string>

// count copies of piece, one after another.
inline std::string Repeat(const std::string& piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}
