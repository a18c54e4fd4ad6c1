#include "store/identifiers.h"

const char* CIdentifierPool::Add(std::string_view text)
{
    // The strings of earlier parses are used again, so that a line of many
    // names (a sum over a thousand variables, recomputed after every
    // calculation) allocates nothing once it has been read.
    if (m_nUsed < m_identifiers.size()) return m_identifiers[m_nUsed++].assign(text).c_str();
    ++m_nUsed;
    return m_identifiers.emplace_back(text).c_str();
}

void CIdentifierPool::Clear()
{
    // A line of more names than that is not kept for (4 MB of strings).
    constexpr std::size_t KEPT_IDENTIFIERS = std::size_t{1} << 17;
    if (m_identifiers.size() > KEPT_IDENTIFIERS) m_identifiers.resize(KEPT_IDENTIFIERS);
    m_nUsed = 0;
}
