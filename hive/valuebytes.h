// The data of a registry value as the hive holds it: up to 8 bytes in place,
// more in one block of their own.  Nearly every value a profile holds (a
// dword, a double, a short name) fits in place, so a value costs no
// allocation of its own for them.
//
// It reads like the std::vector<unsigned char> that the hive's interfaces
// take and give: it is made from one and converts to one, compares with one,
// and has data(), size(), begin() and end().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <utility>
#include <vector>

class CValueBytes {
public:
    using value_type = unsigned char;
    using size_type = std::size_t;
    using iterator = const unsigned char*;
    using const_iterator = const unsigned char*;

    CValueBytes() noexcept = default;
    CValueBytes(const unsigned char* pBytes, std::size_t nBytes) { Assign(pBytes, nBytes); }
    CValueBytes(const std::vector<unsigned char>& bytes)
    {
        Assign(bytes.data(), bytes.size());
    }
    CValueBytes(std::initializer_list<unsigned char> bytes)
    {
        Assign(std::data(bytes), bytes.size());
    }
    CValueBytes(const CValueBytes& other) { Assign(other.data(), other.size()); }
    CValueBytes(CValueBytes&& other) noexcept
        : m_nSize(std::exchange(other.m_nSize, 0))
    {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    }
    CValueBytes& operator=(const CValueBytes& other)
    {
        if (this != &other) {
            CValueBytes copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    CValueBytes& operator=(CValueBytes&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_nSize = std::exchange(other.m_nSize, 0);
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        }
        return *this;
    }
    ~CValueBytes() { Free(); }

    explicit operator std::vector<unsigned char>() const
    {
        return std::vector<unsigned char>(begin(), end());
    }

    const unsigned char* data() const noexcept { return IsInPlace() ? m_bytes : Block(); }
    unsigned char* data() noexcept { return IsInPlace() ? m_bytes : Block(); }
    std::size_t size() const noexcept { return m_nSize; }
    bool empty() const noexcept { return m_nSize == 0; }
    const unsigned char* begin() const noexcept { return data(); }
    const unsigned char* end() const noexcept { return data() + m_nSize; }
    unsigned char operator[](std::size_t i) const noexcept { return data()[i]; }

    // n bytes: the first of these, then zeros.
    void resize(std::size_t n)
    {
        std::vector<unsigned char> bytes(n);
        std::copy_n(begin(), std::min(n, size()), bytes.begin());
        *this = CValueBytes(bytes);
    }
    void clear() noexcept { Free(); }

    friend bool operator==(const CValueBytes& a, const CValueBytes& b) noexcept
    {
        return a.m_nSize == b.m_nSize && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static constexpr std::size_t IN_PLACE = 8;

    bool IsInPlace() const noexcept { return m_nSize <= IN_PLACE; }
    // The block's address lies in the first bytes of m_bytes.
    unsigned char* Block() const noexcept
    {
        unsigned char* block;
        std::memcpy(&block, m_bytes, sizeof block);
        return block;
    }
    void Assign(const unsigned char* pBytes, std::size_t nBytes)
    {
        // The hive reads no file of 4 GiB, so no value is that long.
        if (nBytes > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
        if (nBytes <= IN_PLACE) {
            if (nBytes != 0) std::memcpy(m_bytes, pBytes, nBytes);
        } else {
            auto* block = new unsigned char[nBytes];
            std::memcpy(block, pBytes, nBytes);
            std::memcpy(m_bytes, &block, sizeof block);
        }
        m_nSize = static_cast<std::uint32_t>(nBytes);
    }
    void Free() noexcept
    {
        if (!IsInPlace()) delete[] Block();
        m_nSize = 0;
    }

    std::uint32_t m_nSize = 0;
    unsigned char m_bytes[IN_PLACE] = {};
};

static_assert(sizeof(CValueBytes) == 12);
