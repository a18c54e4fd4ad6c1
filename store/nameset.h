// The set of names an expression read.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nameindex.h"

// The names an expression read: a set (a name added twice is held once) that
// keeps the order in which the names were first added.  Two sets are equal
// when they hold the same names, in whatever order.  A set keeps a hash index
// of its names, made when it is first searched, so that adding a name costs
// the same at any size (a sum over thousands of variables).
class CNameSet {
public:
    using const_iterator = std::vector<std::string>::const_iterator;

    CNameSet() = default;
    CNameSet(std::initializer_list<std::string_view> names);
    // A copy holds the same names and makes its own index when it needs one.
    CNameSet(const CNameSet& other) : m_names(other.m_names) {}
    CNameSet& operator=(const CNameSet& other);
    CNameSet(CNameSet&&) noexcept = default;
    CNameSet& operator=(CNameSet&&) noexcept = default;

    // Adds name unless it is there; true when it was added.
    bool Add(std::string_view name);
    // Adds a name the caller knows is not there.
    void AddNew(std::string_view name) { m_names.emplace_back(name); }
    bool Contains(std::string_view name) const;
    // The place of name in the order of the set, or size() when it is not there.
    std::size_t Position(std::string_view name) const;
    // Keeps the first n names.
    void Truncate(std::size_t n);

    const_iterator begin() const { return m_names.begin(); }
    const_iterator end() const { return m_names.end(); }
    std::size_t size() const { return m_names.size(); }
    bool empty() const { return m_names.empty(); }
    const std::string& operator[](std::size_t i) const { return m_names[i]; }
    const std::string* data() const { return m_names.data(); }
    void clear();

    friend bool operator==(const CNameSet& a, const CNameSet& b);

private:
    std::size_t Find(std::string_view name) const;
    void UpdateIndex() const;
    void ForgetIndexedNames();

    // A set of at most this many names is searched without the index.
    static constexpr std::size_t LINEAR_SIZE = 8;

    std::vector<std::string> m_names;
    // Made when a search of a larger set needs it (most sets never do, and
    // an expression variable carries no room for it): the first nIndexed
    // names are in it.
    struct CIndex {
        CNameIndex index;
        std::size_t nIndexed = 0;
    };
    mutable std::unique_ptr<CIndex> m_pIndex;
};
