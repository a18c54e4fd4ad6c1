// The set of names an expression read.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

// The names an expression read: a set (a name added twice is held once) that
// keeps the order in which the names were first added.  Two sets are equal
// when they hold the same names, in whatever order.  A set of more than a
// few names also keeps each name's place in a hash map, so that adding a
// name costs the same at any size (a sum over thousands of variables).
class CNameSet {
public:
    using const_iterator = std::vector<std::string>::const_iterator;

    CNameSet() = default;
    CNameSet(std::initializer_list<std::string_view> names);
    CNameSet(const CNameSet& other);
    CNameSet& operator=(const CNameSet& other);
    CNameSet(CNameSet&&) noexcept = default;
    CNameSet& operator=(CNameSet&&) noexcept = default;

    // Adds name unless it is there; true when it was added.
    bool Add(std::string_view name);
    // Adds a name the caller knows is not there.
    void AddNew(std::string_view name);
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

    // A set of at most this many names is searched name by name, and most
    // sets are that small: they carry no map.
    static constexpr std::size_t LINEAR_SIZE = 8;

    // Hashes a string_view as the map's std::string keys are hashed, so that
    // a name is looked up without a copy.
    struct CHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const
        {
            return std::hash<std::string_view>{}(name);
        }
    };
    using CPlaces = boost::unordered_flat_map<std::string, std::size_t, CHash, std::equal_to<>>;

    std::vector<std::string> m_names;
    std::unique_ptr<CPlaces> m_pPlaces; // each name's place, past LINEAR_SIZE names
};
