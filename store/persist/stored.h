// The stored form of the user's variables: the five numbered entries under
// which the section "variables-deafult" holds each variable, how they are
// written, and how they are read back.  Load and the merge of a save both
// decode a variable with DecodeStored, so that they read a section alike.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hive/profile.h"
#include "platform/resload.h"
#include "res/resource.h"

class CVariable;

// The numbered entries of one variable, in the order Save writes them.
enum Field { FIELD_TYPE, FIELD_NAME, FIELD_BASE_IN, FIELD_BASE_OUT, FIELD_VALUE, FIELDS };
// ORDER FIELDS
inline constexpr std::string_view FIELD_PREFIXES[] = {"type-var-", "name-var-", "base-in-",
                                                      "base-out-", "var-"};
static_assert(std::size(FIELD_PREFIXES) == FIELDS);

// The longest entry name: "base-out-" and ten digits.
constexpr std::size_t ENTRY_MAX = 24;

// The entry of field for number n written into buffer (ENTRY_MAX
// characters), without an allocation: the store makes five of these names
// for each variable it reads or writes, and compares as many in a flush.
std::string_view EntryInto(char* buffer, Field field, unsigned n);
// The same for the number written already (ParseNumber's form): the five
// entries of one number share it.
std::string_view EntryInto(char* buffer, Field field, std::string_view number);
// n as the entries write it, into buffer (ten characters).
std::string_view NumberInto(char* buffer, unsigned n);
std::string Entry(Field field, unsigned n);

// n from digits written with %u (no sign, no leading zero); false for any
// other text.
bool ParseNumber(std::string_view digits, unsigned& n);
// The number n of an entry name "name-var-<n>" written with %u, in any case;
// false for every other name.
bool ParseNameEntry(const std::string& entry, unsigned& n);

// One variable as the section stores it: the values of one number.
struct CStoredVariable {
    std::string strName;
    unsigned nType = 0; // 0 a plain value, 1 an expression; others load as a plain 0
    unsigned nBaseIn = 10;
    unsigned nBaseOut = 10;
    CValueBytes data; // the value's bytes (type 0) or the text (type 1)

    bool operator==(const CStoredVariable&) const = default;
};

// The order of the variable list.
bool ListOrder(const CStoredVariable& a, const CStoredVariable& b);

// The variable as Save stores it.
CStoredVariable StoredForm(const std::string& name, const CVariable& variable);

// What the entries of one number hold.
enum class Decoded {
    Variable, // a variable to load
    Skipped,  // no variable: an empty or reserved name, or a value that cannot be read
    NoName,   // no "name-var-" entry: the number is missing
};

// Decodes the values stored under number n (fields[f] the value of field f,
// null when there is none) as Load reads them: a name that is not text or
// is empty, a name isReserved(name) takes, or a plain value that is missing,
// not binary or longer than a double is no variable; a number that is not a
// dword reads as its default, an expression that is not text as empty.  When
// notes is given, a line is appended to it for each variable read in part or
// not at all because of its types (an empty or reserved name is no fault).
template <class IsReserved>
Decoded DecodeStored(unsigned n, const CRegistryValue* const (&fields)[FIELDS],
                     IsReserved isReserved, CStoredVariable& stored,
                     std::vector<std::string>* notes);

// A registry value's type as a message names it.
std::string TypeText(unsigned nType, const CValueBytes& data);
std::string Quoted(const std::string& text);

// The field and number of a value of the section, whose name folded is
// given ("NAME-VAR-3": FIELD_NAME, 3); false for a value that is no field.
bool ParseFieldEntry(std::string_view folded, int& nField, unsigned& n);

// The section's values read as Load reads them: the variables of the numbers
// below the count in countEntry, sorted by ListOrder, each name once (a later
// number of a name replaces an earlier one), none that isReserved takes.
// With bPlaces, also the places of the values that are no field and every
// numbered value as (number, place), in the section's order.
struct CSectionRead {
    std::vector<CStoredVariable> variables;
    std::vector<std::size_t> foreign;
    std::vector<std::pair<unsigned, std::size_t>> numbered;
};
CSectionRead ReadStoredSection(const std::vector<CRegistryValue>& values,
                               std::string_view countEntry,
                               const std::function<bool(const std::string&)>& isReserved,
                               bool bPlaces);

// The double whose little-endian bytes start with data (at most 8 bytes; a
// shorter block fills the low-order bytes of a 0.0).
double DoubleFromBytes(const CValueBytes& data);
// A REG_DWORD as GetProfileInt reads it: nDefault unless the value is there,
// of that type and four bytes long.
unsigned DwordOf(const CRegistryValue* value, unsigned nDefault);
// A REG_DWORD's bytes, as WriteProfileInt writes them.
std::vector<unsigned char> DwordBytes(unsigned value);

// Calls visit(name, type, data, size) for each value under which the
// variable is stored as number n, in their order, as WriteProfileInt,
// WriteProfileString and WriteProfileBinary write them: its type, name and
// bases, then its value for types 0 and 1 (a variable of another type, kept
// from a file, has none).  False when visit returned false and stopped it.
template <class Visit> bool VisitStored(unsigned n, const CStoredVariable& stored, Visit visit)
{
    char name[ENTRY_MAX];
    char digits[10];
    const std::string_view number = NumberInto(digits, n);
    unsigned char dword[4];
    auto dwordOf = [&dword](unsigned value) {
        for (int k = 0; k < 4; ++k)
            dword[k] = static_cast<unsigned char>(value >> (8 * k));
        return dword;
    };
    return visit(EntryInto(name, FIELD_TYPE, number), REG_DWORD, dwordOf(stored.nType), 4) &&
           visit(EntryInto(name, FIELD_NAME, number), REG_SZ,
                 reinterpret_cast<const unsigned char*>(stored.strName.data()),
                 stored.strName.size()) &&
           visit(EntryInto(name, FIELD_BASE_IN, number), REG_DWORD, dwordOf(stored.nBaseIn), 4) &&
           visit(EntryInto(name, FIELD_BASE_OUT, number), REG_DWORD, dwordOf(stored.nBaseOut), 4) &&
           (stored.nType > 1 ||
            visit(EntryInto(name, FIELD_VALUE, number), stored.nType == 0 ? REG_BINARY : REG_SZ,
                  stored.data.data(), stored.data.size()));
}

// A visitor for VisitStored that appends each value to values.
inline auto AppendTo(std::vector<CRegistryValue>& values)
{
    return [&values](std::string_view name, unsigned nType, const unsigned char* data,
                     std::size_t nBytes) {
        values.push_back(
            {std::string(name), nType, std::vector<unsigned char>(data, data + nBytes)});
        return true;
    };
}

// The reasons a variable is read in part or not at all, gathered into one
// line of a note.
class CStoredNotes {
public:
    CStoredNotes(unsigned n, std::vector<std::string>* notes) : m_n(n), m_pNotes(notes) {}
    bool IsWanted() const { return m_pNotes != nullptr; }
    void Note(const std::string& what);
    // Appends the line for the variable of that name (empty when it has
    // none), if there is a reason.
    void Flush(const std::string& name);

private:
    unsigned m_n;
    std::vector<std::string>* m_pNotes;
    std::string m_strReasons;
};

template <class IsReserved>
Decoded DecodeStored(unsigned n, const CRegistryValue* const (&fields)[FIELDS],
                     IsReserved isReserved, CStoredVariable& stored,
                     std::vector<std::string>* notes)
{
    const CRegistryValue* name = fields[FIELD_NAME];
    if (name == nullptr) return Decoded::NoName;
    CStoredNotes reasons(n, notes);
    if (name->nType != REG_SZ) {
        if (reasons.IsWanted())
            reasons.Note(
                FormatText(LoadString(IDS_NAME_NOT_TEXT),
                           {Quoted(Entry(FIELD_NAME, n)), TypeText(name->nType, name->data)}));
        reasons.Flush("");
        return Decoded::Skipped;
    }
    stored.strName.assign(name->data.begin(), name->data.end());
    // _result, pi and e are the store's own; a stored one is ignored.
    if (stored.strName.empty() || isReserved(stored.strName)) return Decoded::Skipped;

    // A number read as GetProfileInt reads it: the default, said so, for a
    // value of another type.
    auto dword = [&](Field field, unsigned nDefault) {
        const CRegistryValue* value = fields[field];
        if (value == nullptr) return nDefault;
        if (value->nType == REG_DWORD && value->data.size() == 4) return DwordOf(value, nDefault);
        if (reasons.IsWanted())
            reasons.Note(FormatText(LoadString(IDS_NOT_DWORD_DEFAULT),
                                    {Quoted(Entry(field, n)), TypeText(value->nType, value->data),
                                     std::to_string(nDefault)}));
        return nDefault;
    };
    stored.nType = dword(FIELD_TYPE, 0);
    stored.nBaseIn = dword(FIELD_BASE_IN, 10);
    stored.nBaseOut = dword(FIELD_BASE_OUT, 10);
    stored.data.clear();
    const CRegistryValue* value = fields[FIELD_VALUE];
    const std::string entry = reasons.IsWanted() ? Quoted(Entry(FIELD_VALUE, n)) : std::string();
    if (stored.nType == 0) {
        // A value that is missing, not binary or longer than a double drops
        // the entry.
        bool bRead = false;
        if (value == nullptr) {
            if (reasons.IsWanted()) reasons.Note(FormatText(LoadString(IDS_NO_VALUE), {entry}));
        } else if (value->nType != REG_BINARY) {
            if (reasons.IsWanted())
                reasons.Note(FormatText(LoadString(IDS_VALUE_NOT_BINARY),
                                        {entry, TypeText(value->nType, value->data)}));
        } else if (value->data.size() > 8) {
            if (reasons.IsWanted())
                reasons.Note(FormatText(LoadString(IDS_VALUE_TOO_LONG),
                                        {entry, std::to_string(value->data.size())}));
        } else {
            stored.data = value->data;
            bRead = true;
        }
        reasons.Flush(stored.strName);
        return bRead ? Decoded::Variable : Decoded::Skipped;
    }
    if (stored.nType == 1 && value != nullptr) { // a missing text reads as empty
        if (value->nType == REG_SZ) {
            stored.data = value->data;
        } else if (reasons.IsWanted()) {
            reasons.Note(FormatText(LoadString(IDS_EXPRESSION_NOT_TEXT),
                                    {entry, TypeText(value->nType, value->data)}));
        }
    }
    reasons.Flush(stored.strName);
    return Decoded::Variable;
}
