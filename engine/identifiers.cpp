#include "engine/identifiers.h"

const char* CIdentifierPool::Add(std::string_view text)
{
    return m_identifiers.emplace_back(text).c_str();
}

void CIdentifierPool::Clear()
{
    m_identifiers.clear();
}
