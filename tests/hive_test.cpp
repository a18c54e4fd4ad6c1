// The registry hive: value types in and out of regedit text, name case,
// both file formats and the damage the parser must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "hive/hive.h"
#include "platform/utf.h"
#include "support/hive.h"

namespace {

// Reads text into hive: what ParseText found wrong, or "" when it read all.
std::string ParseProblems(CRegistryHive& hive, std::string_view text)
{
    // ParseText fills the hive with each line it can read even when it returns false, so a
    // non-empty result here does not mean an empty hive. The damage tests rely on that and look
    // into the hive after a failed parse.
    std::string reason;
    return hive.ParseText(text, reason) ? std::string() : reason;
}

using Bytes = std::vector<unsigned char>;

// Serves as a path in the hive's calls and, put in brackets, as a header in files. The backslash
// in Marlu\2.0 is a separator like the others, so there are five keys below the root. The four on
// the way to Settings have neither a header nor values in most tests, and ToText then writes no
// section for them.
const char* const KEY = "HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings";

// A plain literal passed here ends at its first NUL, because the string_view is made from a char
// pointer. Data that holds a NUL therefore comes as a std::string with its length, as in
// B(std::string("a\0b\0\0", 5)). No terminator is added: REG_SZ data is kept without one in the
// hive, while REG_EXPAND_SZ and REG_MULTI_SZ keep their NULs as part of the data.
Bytes B(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// A file holding one key with the given value lines.
std::string OneKeyFile(const std::string& lines)
{
    // Each value line passed in must bring its own line end. The last CRLF added here is the blank
    // line with which ToText closes a file, so the result can be compared with ToText's output
    // byte by byte.
    return "REGEDIT4\r\n\r\n[" + std::string(KEY) + "]\r\n" + lines + "\r\n";
}

// One value in both of its forms: the name, type and bytes as the hive holds them, and the text
// that must come out of them and lead back to them.
struct TypeCase {
    const char* pszWhy;
    std::string strName;
    unsigned nType;
    Bytes data;
    std::string strText; // the value's lines as regedit writes them
};

// Each byte equals its position, so a byte lost or doubled at a line wrap shows at once in the
// expected text. The cast would start again at 0 after 256 bytes; the tables ask for 200 and 24.
std::vector<Bytes::value_type> Counting(std::size_t n)
{
    Bytes data;
    for (std::size_t i = 0; i < n; ++i)
        data.push_back(static_cast<unsigned char>(i));
    return data;
}

// The wrapped cases follow from the width of a line. The opening "b200"=hex: takes 11 characters,
// and 22 bytes of three characters each bring it to 77, where the backslash follows. A later line
// has two blanks and 25 bytes, which is 77 again. So 200 bytes make 22, then seven lines of 25,
// then the last 3. The wide name would break the line much earlier if its UTF-8 bytes were counted
// instead of its characters.
const std::vector<TypeCase>& TypeCases()
{
    static const std::vector<TypeCase> cases = {
        {"dword in 8 lower-case digits",
         "Base in",
         REG_DWORD,
         {0x0a, 0, 0, 0},
         "\"Base in\"=dword:0000000a\r\n"},
        {"dword byte order",
         "Radius type",
         REG_DWORD,
         {0xef, 0xbe, 0xad, 0xde},
         "\"Radius type\"=dword:deadbeef\r\n"},
        {"dword of another length is kept as hex(4)",
         "short",
         REG_DWORD,
         {1, 2},
         "\"short\"=hex(4):01,02\r\n"},
        {"backslash and quote escaped", "WindowPos", REG_SZ, B("C:\\dir \"q\" \\\\"),
         "\"WindowPos\"=\"C:\\\\dir \\\"q\\\" \\\\\\\\\"\r\n"},
        {"escapes in the name", "a\\\"b", REG_SZ, B("x"), "\"a\\\\\\\"b\"=\"x\"\r\n"},
        {"UTF-8 Japanese text and name", "名前", REG_SZ, B("変数 ＡＢＣ"),
         "\"名前\"=\"変数 ＡＢＣ\"\r\n"},
        {"empty string", "empty", REG_SZ, {}, "\"empty\"=\"\"\r\n"},
        {"default value", "", REG_SZ, B("x"), "@=\"x\"\r\n"},
        {"a string no quotes can hold", "lines", REG_SZ, B("a\r\nb"),
         "\"lines\"=hex(1):61,0d,0a,62,00\r\n"},
        {"binary of 0 bytes", "b0", REG_BINARY, {}, "\"b0\"=hex:\r\n"},
        {"binary of 8 bytes, the double 1.5",
         "var-0",
         REG_BINARY,
         {0, 0, 0, 0, 0, 0, 0xf8, 0x3f},
         "\"var-0\"=hex:00,00,00,00,00,00,f8,3f\r\n"},
        {"binary of 200 bytes wraps as regedit does", "b200", REG_BINARY, Counting(200),
         "\"b200\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
         "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\\\r\n"
         "  2f,30,31,32,33,34,35,36,37,38,39,3a,3b,3c,3d,3e,3f,40,41,42,43,44,45,46,47,\\\r\n"
         "  48,49,4a,4b,4c,4d,4e,4f,50,51,52,53,54,55,56,57,58,59,5a,5b,5c,5d,5e,5f,60,\\\r\n"
         "  61,62,63,64,65,66,67,68,69,6a,6b,6c,6d,6e,6f,70,71,72,73,74,75,76,77,78,79,\\\r\n"
         "  7a,7b,7c,7d,7e,7f,80,81,82,83,84,85,86,87,88,89,8a,8b,8c,8d,8e,8f,90,91,92,\\\r\n"
         "  93,94,95,96,97,98,99,9a,9b,9c,9d,9e,9f,a0,a1,a2,a3,a4,a5,a6,a7,a8,a9,aa,ab,\\\r\n"
         "  ac,ad,ae,af,b0,b1,b2,b3,b4,b5,b6,b7,b8,b9,ba,bb,bc,bd,be,bf,c0,c1,c2,c3,c4,\\\r\n"
         "  c5,c6,c7\r\n"},
        {"a wide name counts its characters, not its bytes", "値値値値値値値値値値値値値値値値値値",
         REG_BINARY, Counting(24),
         "\"値値値値値値値値値値値値値値値値値値\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,"
         "0e,"
         "0f,10,11,\\\r\n"
         "  12,13,14,15,16,17\r\n"},
        {"REG_EXPAND_SZ raw as hex(2)", "path", REG_EXPAND_SZ, B(std::string("%SystemRoot%\0", 13)),
         "\"path\"=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,00\r\n"},
        {"REG_MULTI_SZ raw as hex(7)", "list", REG_MULTI_SZ, B(std::string("a\0b\0\0", 5)),
         "\"list\"=hex(7):61,00,62,00,00\r\n"},
        {"REG_QWORD raw as hex(b)",
         "big",
         REG_QWORD,
         {1, 2, 3, 4, 5, 6, 7, 8},
         "\"big\"=hex(b):01,02,03,04,05,06,07,08\r\n"},
        {"REG_NONE without data", "none", REG_NONE, {}, "\"none\"=hex(0):\r\n"},
        {"a type regedit has no name for", "odd", 0x20000, {0xff}, "\"odd\"=hex(20000):ff\r\n"},
    };
    return cases;
}

// Goes through each case in both directions: a value set in memory must give the expected text,
// and that text must give the same value. A fault that writer and reader share would still show,
// because the text is also compared with a literal.
TEST(HiveTypesTest, EachTypeIsWrittenAsRegeditWritesItAndReadBack)
{
    for (const TypeCase& c : TypeCases()) {
        SCOPED_TRACE(c.pszWhy);
        CRegistryHive hive;
        ASSERT_TRUE(hive.SetValue(KEY, c.strName, c.nType, c.data));
        std::string text = hive.ToText();
        // The whole file is compared, not just the value's lines, so this also proves that the
        // keys above KEY get no sections of their own and that the header and the closing blank
        // line are there.
        EXPECT_EQ(text, OneKeyFile(c.strText));

        // A second, empty hive takes the text, so nothing left over from the first one can make
        // the lookup succeed.
        CRegistryHive reread;
        EXPECT_EQ(ParseProblems(reread, text), "");
        const CRegistryValue* value = reread.FindValue(KEY, c.strName);
        ASSERT_NE(value, nullptr);
        // FindValue ignores case, so finding the value says nothing about how its name is spelled;
        // the exact spelling needs this check of its own.
        EXPECT_EQ(value->strName, c.strName);
        EXPECT_EQ(value->nType, c.nType);
        EXPECT_EQ(value->data, c.data);
        // Writing again must give the same bytes, otherwise a file would change with each load and
        // save. For example the two-byte dword comes back from hex(4):01,02 as a REG_DWORD of two
        // bytes and goes out as hex(4) once more.
        EXPECT_EQ(reread.ToText(), text);
    }
}

// A value's data lies in place up to 8 bytes and in a block of its own
// beyond: each length on either side of that keeps its bytes through copies,
// moves and assignments between the two kinds.
TEST(HiveTypesTest, ValueDataOfEveryLengthSurvivesCopiesAndMoves)
{
    const std::size_t lengths[] = {0, 1, 7, 8, 9, 16, 17, 300};
    for (std::size_t n : lengths) {
        SCOPED_TRACE(n);
        Bytes bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<unsigned char>(0xA0 + i);
        CValueBytes held(bytes);
        EXPECT_EQ(held.size(), n);
        EXPECT_EQ(Bytes(held), bytes);
        CValueBytes copy(held);
        CValueBytes moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(moved, held);
        for (std::size_t other : lengths) {
            CValueBytes target(Bytes(other, 0x55));
            target = held;
            EXPECT_EQ(target, held) << "copied over " << other;
            CValueBytes source(held);
            CValueBytes overwritten(Bytes(other, 0x55));
            overwritten = std::move(source);
            EXPECT_EQ(overwritten, held) << "moved over " << other;
            EXPECT_EQ(CValueBytes(Bytes(other, 0x55)) == held, other == n && n == 0);
        }
    }
}

// Siblings are written in the order they were made, not sorted. B exists first, made on the way to
// Inner, so it comes before A. B's own values come before the section of Inner although Inner's
// value was set earlier, and x, set last of all, still joins y in B's section.
TEST(HiveTypesTest, AllValuesOfAKeyKeepTheirOrderAndKeysComeBeforeTheirSubkeys)
{
    CRegistryHive hive;
    hive.SetValue("HKEY_CURRENT_USER\\Software\\B\\Inner", "z", REG_SZ, B("1"));
    hive.SetValue("HKEY_CURRENT_USER\\Software\\B", "y", REG_SZ, B("2"));
    hive.SetValue("HKEY_CURRENT_USER\\Software\\A", "b", REG_SZ, B("3"));
    hive.SetValue("HKEY_CURRENT_USER\\Software\\A", "a", REG_SZ, B("4"));
    hive.SetValue("HKEY_CURRENT_USER\\Software\\B", "x", REG_SZ, B("5"));
    EXPECT_EQ(hive.ToText(),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\B]\r\n\"y\"=\"2\"\r\n\"x\"=\"5\"\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\B\\Inner]\r\n\"z\"=\"1\"\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\"b\"=\"3\"\r\n\"a\"=\"4\"\r\n"
              "\r\n");
    // A hive without keys still writes a header and the blank line after it, so the result is a
    // file that ParseText accepts.
    EXPECT_EQ(CRegistryHive().ToText(), "REGEDIT4\r\n\r\n");
}

// The second SetValue differs from the first in the case of each name on the way. It must lead to
// the same key and the same value and replace just the data: 1 becomes 2, while the names stay
// Sorvane and Base In.
TEST(HiveNamesTest, KeysAndValuesAreFoundUnderAnyCaseAndKeepTheirFirstCase)
{
    CRegistryHive hive;
    ASSERT_TRUE(
        hive.SetValue("HKEY_CURRENT_USER\\Software\\Sorvane", "Base In", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(
        hive.SetValue("hkey_current_user\\SOFTWARE\\sorvane", "BASE IN", REG_DWORD, {2, 0, 0, 0}));
    const CRegistryKey* key = hive.FindKey("HKEY_CURRENT_USER\\software\\SorVane");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetName(), "Sorvane");
    ASSERT_EQ(key->GetValues().size(), 1u);
    EXPECT_EQ(key->GetValues()[0].strName, "Base In");
    EXPECT_EQ(key->GetValues()[0].data, (Bytes{2, 0, 0, 0}));
    EXPECT_NE(hive.FindValue("Hkey_Current_User\\Software\\Sorvane", "base in"), nullptr);
    // The settings key below Sorvane was not created, so the lookup must come back empty. The
    // count of roots after it shows that two spellings of the root made one key and not two.
    EXPECT_EQ(hive.FindValue(KEY, "Base In"), nullptr);
    EXPECT_EQ(hive.GetRoots().size(), 1u);
    EXPECT_EQ(hive.GetRoots()[0]->GetName(), "HKEY_CURRENT_USER");
}

// Two names count as the same when their folded forms are equal, so the pairs are compared with
// each other and not with a fixed folded text. Some pairs need more than a fixed distance between
// the cases: ÿ is U+00FF but Ÿ is U+0178, and both σ and the final ς must meet Σ. Others lie 0x20
// apart like letters do and still must stay apart, such as [ and {.
TEST(HiveNamesTest, FoldingCoversTheLettersOfCommonScriptsAndNothingElse)
{
    struct Case {
        const char* a;
        const char* b;
        bool bSame;
    } cases[] = {
        {"Base in", "BASE IN", true},
        {"Ärger über", "äRGER ÜBER", true},
        {"ÿ", "Ÿ", true},
        {"Łódź", "łÓDŹ", true},
        {"Σίσυφος", "ΣΊΣΥΦΟΣ", true},
        {"Москва", "МОСКВА", true},
        {"ｍａｒｌｕ", "ＭＡＲＬＵ", true},
        {"変数", "変数", true},
        {"straße", "STRASSE", false}, // the registry folds letter by letter
        {"a", "b", false},
        {"÷", "×", false}, // U+00F7 and U+00D7 are signs, not a case pair
        {"[", "{", false}, // ASCII punctuation 0x20 apart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(FoldName(c.a) == FoldName(c.b), c.bSame);
    }
}

// Three quicker ways of folding are held against FoldName: FoldNameInto, which fills a string;
// FoldAsciiName, which fills a buffer of the caller and gives up on names that are not ASCII; and
// FoldsTo, which compares a name with one already folded. If one of them disagreed with FoldName,
// a value could be stored under one form and looked up under another.
TEST(HiveNamesTest, TheFastFoldingAgreesWithFoldName)
{
    // Lengths around the eight bytes taken at a time, a difference in the
    // last byte of a word or past it, each case range edge, other scripts and
    // bytes that are not UTF-8.
    const char* names[] = {
        "",
        "a",
        "Base in",
        "base inX",
        "BASE IN",
        "base-out-1234567",
        "BASE-OUT-1234568",
        "@[`{",
        "AZaz",
        "\x7f\x01",
        "ÄrGer über",
        "ärger ÜBER",
        "名前-var-0",
        "MOSKVA Москва",
        "moskva МОСКВА",
        "ｍａｒｌｕ１２３４５",
        "\xff\xfe",
        "ab",
        "abcdefgh\xc3",
        "ABCDEFGH\xc3\xa4",
        "abcdefgh\xc3\x84",
        "ÿ",
        "Ÿ",
    };
    for (const char* a : names) {
        std::string folded;
        FoldNameInto(a, folded);
        EXPECT_EQ(folded, FoldName(a)) << a;
        // FoldAsciiName gets a bare pointer, so the buffer must already have room for as many
        // bytes as the name has. Filling it with question marks makes a byte that was not written
        // show up in the comparison.
        std::string ascii(std::string_view(a).size(), '?');
        // The buffer is looked at only after a true result; for a name with other bytes than ASCII
        // there is no promise about what it holds.
        if (FoldAsciiName(a, ascii.data())) {
            EXPECT_EQ(ascii, FoldName(a)) << a;
        }
        // Each name meets each other one in both roles, and itself. The second argument of FoldsTo
        // has to be folded beforehand. The two names that begin with base-out are 16 bytes long
        // and differ in the last one, at the end of the second group of eight; the ones with ä and
        // Ä after abcdefgh agree only if the bytes past the first group are folded too.
        for (const char* b : names)
            EXPECT_EQ(FoldsTo(a, FoldName(b)), FoldName(a) == FoldName(b)) << a << " / " << b;
    }
    // Ärger takes six bytes in UTF-8, since the Ä needs two, hence the buffer of six. The
    // temporary string lives until the end of the whole expression, so the pointer is still good
    // during the call.
    EXPECT_FALSE(FoldAsciiName("Ärger", std::string(6, '?').data()));
}

// A name that is let in here would later be written to a file that could not be read back, so the
// hive has to refuse it at the time of the call, both when a key is created and when a value is
// set below it.
TEST(HiveNamesTest, PathsAndNamesNoFileCouldHoldAreRefused)
{
    CRegistryHive hive;
    const char* badPaths[] = {
        "Software\\Sorvane",             // no root
        "HKEY_NOWHERE\\Software",        // unknown root
        "HKEY_CURRENT_USER\\\\Software", // empty component
        "HKEY_CURRENT_USER\\Software\\", // empty last component
        "HKEY_CURRENT_USER\\Soft\nware", // control character
        "HKEY_CURRENT_USER\\\xff",       // not UTF-8
        "",
    };
    for (const char* path : badPaths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(hive.CreateKey(path), nullptr);
        EXPECT_FALSE(hive.SetValue(path, "x", REG_SZ, B("1")));
    }
    EXPECT_FALSE(hive.SetValue(KEY, "two\nlines", REG_SZ, B("1")));
    // The length is given because the name ends in a NUL; without it the literal would be the
    // plain name nul, which is valid.
    EXPECT_FALSE(hive.SetValue(KEY, std::string("nul\0", 4), REG_SZ, B("1")));
    // Text types must hold valid UTF-8, since they are written as text or converted as text on
    // reading. The same two bytes are accepted below as REG_BINARY, because binary data goes out
    // as hex digits and needs no encoding.
    EXPECT_FALSE(hive.SetValue(KEY, "text", REG_SZ, B("\xff\xfe")));
    EXPECT_FALSE(hive.SetValue(KEY, "text", REG_EXPAND_SZ, B("\xc0\x80"))); // overlong NUL
    EXPECT_TRUE(hive.SetValue(KEY, "bytes", REG_BINARY, B("\xff\xfe")));
    EXPECT_FALSE(hive.IsEmpty());
    // The single root belongs to the one value that was accepted. The paths without a known root
    // have left nothing beside it.
    EXPECT_EQ(hive.GetRoots().size(), 1u);
}

// The root counts as the first level, which is why the loop starts at 1 and adds HIVE_MAX_DEPTH -
// 1 components. With a limit of 4 the path would be the root and three times k. One more component
// is refused by CreateKey and, in a file, by the parser.
TEST(HiveNamesTest, KeyDepthStopsAtTheRegistryLimit)
{
    std::string path = "HKEY_CURRENT_USER";
    for (std::size_t i = 1; i < HIVE_MAX_DEPTH; ++i)
        path += "\\k";
    CRegistryHive hive;
    EXPECT_NE(hive.CreateKey(path), nullptr);
    EXPECT_EQ(hive.CreateKey(path + "\\k"), nullptr);
    EXPECT_EQ(
        ParseProblems(hive, "REGEDIT4\r\n[" + path + "\\k]\r\n\"a\"=\"1\"\r\n[" + path + "]\r\n"),
        "line 2: the key name is not valid");
    EXPECT_NE(hive.FindKey(path), nullptr);
}

// What an export of regedit on Windows looks like: UTF-16LE with a BOM,
// CRLF, comments, continuation lines, string types in UTF-16 and keys of
// other programs around ours.
const char* const WINDOWS_EXPORT =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; exported for the move to the new machine\r\n"
    "[HKEY_CURRENT_USER\\Software\\Other Vendor\\Tool]\r\n"
    "\"Path\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,\\\r\n"
    "  00,25,00,5c,00,e4,00,00,00\r\n"
    "\"Recent\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    "\"Title\"=hex(1):54,00,6f,00,6f,00,6c,00,00,00\r\n"
    "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\r\n"
    "  ; a comment between continuation lines\r\n"
    "  18,19\r\n"
    "\"Size\"=hex(b):00,10,00,00,00,00,00,00\r\n"
    "\"Name\"=\"Ω \\\"quoted\\\"\"  ; trailing comment\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
    "\"Base in\"=dword:00000010\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
    "\"00-summary\"=dword:00000001\r\n"
    "\"name-var-0\"=\"x\"\r\n"
    "\"var-0\"=hex:00,00,00,00,00,00,f8,3f\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty Key]\r\n"
    "\r\n";

// The same keys as this program writes them back.
const char* const WINDOWS_EXPORT_AS_REGEDIT4 =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Other Vendor\\Tool]\r\n"
    "\"Path\"=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,5c,c3,a4,00\r\n"
    "\"Recent\"=hex(7):61,00,62,00,00\r\n"
    "\"Title\"=\"Tool\"\r\n"
    "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
    "  17,18,19\r\n"
    "\"Size\"=hex(b):00,10,00,00,00,00,00,00\r\n"
    "\"Name\"=\"Ω \\\"quoted\\\"\"\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
    "\"Base in\"=dword:00000010\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
    "\"00-summary\"=dword:00000001\r\n"
    "\"name-var-0\"=\"x\"\r\n"
    "\"var-0\"=hex:00,00,00,00,00,00,f8,3f\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty Key]\r\n"
    "\r\n";

// In a file with the version 5.00 header, the hex data of string types is UTF-16LE and is turned
// into UTF-8 when read, while hex: and hex(b) data stays as it is. In Path, e4,00 for ä becomes
// c3,a4. Title comes as hex(1) and goes out as a quoted string, because its text fits between
// quotes.
TEST(HiveFormatTest, AWindowsExportIsReadWholeAndWrittenBackAsRegedit4)
{
    CRegistryHive hive;
    EXPECT_EQ(ParseProblems(hive, Utf16FileOf(WINDOWS_EXPORT)), "");
    const CRegistryValue* path =
        hive.FindValue("HKEY_CURRENT_USER\\Software\\Other Vendor\\Tool", "path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->nType, REG_EXPAND_SZ);
    // The length 16 is made of 12 bytes for %SystemRoot%, one backslash, two bytes for ä and the
    // NUL, which stays part of the data for this type. The lookup above uses path in lower case
    // for a value written as Path.
    EXPECT_EQ(path->data, B(std::string("%SystemRoot%\\ä\0", 16)));
    const CRegistryValue* base = hive.FindValue(KEY, "Base in");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->data, (Bytes{0x10, 0, 0, 0}));
    // Comments are dropped and lines are laid out anew: the export breaks Blob after 23 bytes, the
    // writer after 22. So the expected text is a literal of its own and not the export with
    // another header.
    std::string text = hive.ToText();
    EXPECT_EQ(text, WINDOWS_EXPORT_AS_REGEDIT4);

    // The file now has the REGEDIT4 header, under which string data in hex is UTF-8 and must not
    // be converted from UTF-16 again. An equal text after the second round shows that Path and
    // Recent came through.
    CRegistryHive reread;
    EXPECT_EQ(ParseProblems(reread, text), "");
    EXPECT_EQ(reread.ToText(), text);
}

// The export as other tools leave it: UTF-16 without the byte-order mark,
// or big-endian; the hex data of its strings stays the registry's UTF-16LE.
TEST(HiveFormatTest, AWindowsExportInUtf16WithoutAMarkOrBigEndianReadsTheSame)
{
    // Swaps the two bytes of each unit in its own copy, so that the little-endian text can be used
    // for several cases. The condition i + 1 < size leaves a single last byte alone.
    auto bigEndian = [](std::string units) {
        for (std::size_t i = 0; i + 1 < units.size(); i += 2)
            std::swap(units[i], units[i + 1]);
        return units;
    };
    // Without a mark, the bytes of the text alone must tell the encoding: the first letter W is 57
    // 00 in one order and 00 57 in the other.
    const std::string little = Utf16Of(WINDOWS_EXPORT);
    const struct {
        const char* pszWhat;
        std::string strBytes;
    } cases[] = {
        {"little-endian without a mark", little},
        {"big-endian with a mark", "\xFE\xFF" + bigEndian(little)},
        {"big-endian without a mark", bigEndian(little)},
    };
    // Only the characters of the file change their byte order. The hex digits are themselves
    // characters, so once decoded they say the same in all cases and their data must not be
    // swapped; the expected text is therefore one and the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CRegistryHive hive;
        EXPECT_EQ(ParseProblems(hive, c.strBytes), "");
        EXPECT_EQ(hive.ToText(), WINDOWS_EXPORT_AS_REGEDIT4);
    }
    // A REGEDIT4 file in UTF-8 is still read as UTF-8.
    CRegistryHive hive;
    EXPECT_EQ(ParseProblems(hive, WINDOWS_EXPORT_AS_REGEDIT4), "");
    EXPECT_EQ(hive.ToText(), WINDOWS_EXPORT_AS_REGEDIT4);
}

TEST(HiveFormatTest, Regedit4InUtf8WithABomAndOtherLineEndsReadsTheSame)
{
    // The text starts with CRLF line ends, and the loops below replace them. It holds a
    // continuation line, because there the backslash has to be recognised right before each kind
    // of line end, and a dword with an upper-case digit that is written back in lower case.
    std::string lf = OneKeyFile("\"a\"=dword:0000000A\r\n\"b\"=hex:01,\\\r\n  02\r\n");
    std::string expected = OneKeyFile("\"a\"=dword:0000000a\r\n\"b\"=hex:01,02\r\n");
    for (std::string variant : {lf, "\xEF\xBB\xBF" + lf}) {
        for (const char* lineEnd : {"\n", "\r"}) {
            std::string text;
            for (std::size_t i = 0; i < variant.size(); ++i) {
                // A CRLF pair becomes one line end of the other kind, and the extra step of i
                // passes over its second character. At the last character compare looks at just
                // the one that is left, so it does not read past the end.
                if (variant.compare(i, 2, "\r\n") == 0) {
                    text += lineEnd;
                    ++i;
                } else {
                    text += variant[i];
                }
            }
            CRegistryHive hive;
            EXPECT_EQ(ParseProblems(hive, text), "");
            EXPECT_EQ(hive.ToText(), expected);
        }
    }
}

// One input and the normal form it must settle into. Both leave out the REGEDIT4 line, and the
// expected text also leaves out the closing blank line; the loop adds them.
struct QuirkCase {
    const char* pszWhy;
    std::string strInput;    // value and key lines after the header
    std::string strExpected; // what ToText writes from them (after the header)
};

TEST(HiveFormatTest, RegeditQuirksAreReadAsAnImportWouldReadThem)
{
    const std::string k = std::string("[") + KEY + "]\r\n";
    // Two cases traced: a=1, b=2 and then A=dword 3 leave the dword in the first place under the
    // name a, since a value set again keeps its position and first spelling. The string x\ny\rz\q
    // turns into x, line feed, y, carriage return, z, q; it now holds line breaks, which quotes
    // cannot carry, and so it is written as hex(1):78,0a,79,0d,7a,71,00 with its terminator.
    const QuirkCase cases[] = {
        {"a later value replaces an earlier one in its place",
         k + "\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n\"A\"=dword:00000003\r\n",
         "\r\n" + k + "\"a\"=dword:00000003\r\n\"b\"=\"2\"\r\n"},
        {"\"name\"=- deletes a value", k + "\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n\"a\"=-\r\n",
         "\r\n" + k + "\"b\"=\"2\"\r\n"},
        {"[-key] deletes a key tree",
         k + "\"a\"=\"1\"\r\n[HKEY_CURRENT_USER\\Software\\Other\\Deep]\r\n\"b\"=\"2\"\r\n"
             "[-HKEY_CURRENT_USER\\Software\\Other]\r\n",
         "\r\n" + k + "\"a\"=\"1\"\r\n"},
        {"deleting what is not there is no error", k + "\"a\"=-\r\n[-HKEY_USERS\\Nothing]\r\n",
         "\r\n" + k},
        {"a header repeated adds to its key",
         k + "\"a\"=\"1\"\r\n[HKEY_CLASSES_ROOT\\x]\r\n" + k + "\"b\"=\"2\"\r\n",
         "\r\n" + k + "\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n\r\n[HKEY_CLASSES_ROOT\\x]\r\n"},
        {"@= is the default value, the blanks around = are skipped",
         k + "@ = \"d\"\r\n  \"a\"\t=\t\"1\"\r\n", "\r\n" + k + "@=\"d\"\r\n\"a\"=\"1\"\r\n"},
        {"\\n and \\r escapes, and a backslash before any other character",
         k + "\"a\"=\"x\\ny\\rz\\q\"\r\n", "\r\n" + k + "\"a\"=hex(1):78,0a,79,0d,7a,71,00\r\n"},
        {"hex(1) is text, with or without its terminator",
         k + "\"a\"=hex(1):61,62,00\r\n\"b\"=hex(1):63\r\n",
         "\r\n" + k + "\"a\"=\"ab\"\r\n\"b\"=\"c\"\r\n"},
        {"hex(3) is binary and hex(4) of 4 bytes a dword",
         k + "\"a\"=hex(3):01\r\n\"b\"=hex(4):02,00,00,00\r\n",
         "\r\n" + k + "\"a\"=hex:01\r\n\"b\"=dword:00000002\r\n"},
        {"short dwords, blanks in hex lists, a trailing comma, a comment",
         k + "\"a\"=dword:a\r\n\"b\"=hex: 1 , 2,\r\n\"c\"=dword:00000001 ; one\r\n",
         "\r\n" + k + "\"a\"=dword:0000000a\r\n\"b\"=hex:01,02\r\n\"c\"=dword:00000001\r\n"},
        {"blank and comment lines inside a continuation",
         k + "\"a\"=hex:01,\\\r\n\r\n; note\r\n  02\r\n", "\r\n" + k + "\"a\"=hex:01,02\r\n"},
        {"root keys in any case keep their case", "[hkey_users\\S-1]\r\n\"a\"=\"1\"\r\n",
         "\r\n[hkey_users\\S-1]\r\n\"a\"=\"1\"\r\n"},
        {"a key that only leads to others is written when it had a header",
         "[HKEY_CURRENT_USER\\Software]\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\"a\"=\"1\"\r\n",
         "\r\n[HKEY_CURRENT_USER\\Software]\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\"a\"="
         "\"1\"\r\n"},
    };
    for (const QuirkCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        CRegistryHive hive;
        // None of these forms may count as a problem, so the reason must stay empty; a line that
        // was dropped with a report would otherwise be easy to miss in the comparison of the text.
        EXPECT_EQ(ParseProblems(hive, "REGEDIT4\r\n" + c.strInput), "");
        EXPECT_EQ(hive.ToText(), "REGEDIT4\r\n" + c.strExpected + "\r\n");
    }
}

struct DamageCase {
    const char* pszWhy;
    std::string strInput;
    // The line number, counted from 1, and the reason of each problem in file order. No case lists
    // more than three, because ParseText spells out the first three and shortens the rest.
    std::vector<std::pair<unsigned, std::string>> errors;
    std::string strSurvivors; // value lines of KEY that are still read
};

TEST(HiveDamageTest, EveryProblemIsReportedWithItsLineAndTheRestIsRead)
{
    const std::string k = std::string("[") + KEY + "]\n";
    const std::string ok = "\"ok\"=\"1\"\n";
    const DamageCase cases[] = {
        {"no header",
         k + ok,
         {{1, "the file does not begin with REGEDIT4 or Windows Registry "
              "Editor Version 5.00"}},
         "\"ok\"=\"1\"\r\n"},
        {"an empty file has no header",
         "",
         {{1, "the file does not begin with REGEDIT4 or Windows Registry Editor Version 5.00"}},
         ""},
        {"too many dword digits",
         "REGEDIT4\n" + k + "\"a\"=dword:123456789\n" + ok,
         {{3, "the dword data is not 1 to 8 hex digits"}},
         "\"ok\"=\"1\"\r\n"},
        {"an empty dword",
         "REGEDIT4\n" + k + "\"a\"=dword:\n" + ok,
         {{3, "the dword data is not 1 to 8 hex digits"}},
         "\"ok\"=\"1\"\r\n"},
        {"a bad hex byte",
         "REGEDIT4\n" + k + "\"a\"=hex:01,0g\n" + ok,
         {{3, "the hex data is not valid"}},
         "\"ok\"=\"1\"\r\n"},
        {"a hex byte of three digits",
         "REGEDIT4\n" + k + "\"a\"=hex:100\n" + ok,
         {{3, "the hex data is not valid"}},
         "\"ok\"=\"1\"\r\n"},
        {"a bad hex type",
         "REGEDIT4\n" + k + "\"a\"=hex(x):01\n" + ok,
         {{3, "the hex type is not valid"}},
         "\"ok\"=\"1\"\r\n"},
        {"an unknown data type",
         "REGEDIT4\n" + k + "\"a\"=str:\"x\"\n" + ok,
         {{3, "the data type is unknown"}},
         "\"ok\"=\"1\"\r\n"},
        {"an open string",
         "REGEDIT4\n" + k + "\"a\"=\"open\n" + ok,
         {{3, "the string is not closed by a quote"}},
         "\"ok\"=\"1\"\r\n"},
        {"text after a string",
         "REGEDIT4\n" + k + "\"a\"=\"x\" y\n" + ok,
         {{3, "there is text after the value"}},
         "\"ok\"=\"1\"\r\n"},
        {"an open name",
         "REGEDIT4\n" + k + "\"a=1\n" + ok,
         {{3, "the value name is not closed by a quote"}},
         "\"ok\"=\"1\"\r\n"},
        {"no =",
         "REGEDIT4\n" + k + "\"a\" dword:1\n" + ok,
         {{3, "= is missing after the value name"}},
         "\"ok\"=\"1\"\r\n"},
        {"a name with a line break",
         "REGEDIT4\n" + k + "\"a\\nb\"=\"1\"\n" + ok,
         {{3, "the value name holds a line break"}},
         "\"ok\"=\"1\"\r\n"},
        {"a value before any key",
         "REGEDIT4\n\"a\"=\"1\"\n" + k + ok,
         {{2, "the value is not inside a key"}},
         "\"ok\"=\"1\"\r\n"},
        {"an unknown root: one error, its values skipped",
         "REGEDIT4\n[HKEY_NOWHERE\\x]\n\"a\"=\"1\"\n\"b\"=\"2\"\n" + k + ok,
         {{2, "the key name is not valid"}},
         "\"ok\"=\"1\"\r\n"},
        {"an open key header",
         "REGEDIT4\n[HKEY_CURRENT_USER\\x\n\"a\"=\"1\"\n" + k + ok,
         {{2, "the key name is not closed by ]"}},
         "\"ok\"=\"1\"\r\n"},
        {"a root cannot be deleted",
         "REGEDIT4\n" + k + ok + "[-HKEY_CURRENT_USER]\n",
         {{4, "a root key cannot be deleted"}},
         "\"ok\"=\"1\"\r\n"},
        {"a stray line",
         "REGEDIT4\n" + k + "junk\n" + ok,
         {{3, "the line is not a key, a value or a comment"}},
         "\"ok\"=\"1\"\r\n"},
        {"a line that is not UTF-8 (an ANSI é)",
         "REGEDIT4\n" + k + "\"a\"=\"caf\xe9\"\n" + ok,
         {{3, "the line is not valid UTF-8 text"}},
         "\"ok\"=\"1\"\r\n"},
        {"a NUL in a line",
         "REGEDIT4\n" + k + std::string("\"a\"=\"\0\"\n", 8) + ok,
         {{3, "the line is not valid UTF-8 text"}},
         "\"ok\"=\"1\"\r\n"},
        {"hex(1) bytes that are not UTF-8",
         "REGEDIT4\n" + k + "\"a\"=hex(1):e9,00\n" + ok,
         {{3, "the string data is not valid text"}},
         "\"ok\"=\"1\"\r\n"},
        {"a continuation cut off by the next value",
         "REGEDIT4\n" + k + "\"a\"=hex:01,\\\n" + ok,
         {{3, "the hex data ends in a backslash but does not go on"}},
         "\"ok\"=\"1\"\r\n"},
        {"a continuation cut off by the end of the file",
         "REGEDIT4\n" + k + ok + "\"a\"=hex:01,\\\n",
         {{4, "the hex data goes on past the end of the file"}},
         "\"ok\"=\"1\"\r\n"},
        {"a continuation line with a bad byte",
         "REGEDIT4\n" + k + "\"a\"=hex:01,\\\n  zz\n" + ok,
         {{3, "the hex data ends in a backslash but does not go on"},
          {4, "the line is not a key, a value or a comment"}},
         "\"ok\"=\"1\"\r\n"},
        {"several problems, all reported",
         "REGEDIT\n" + k + "\"a\"=dword:x\n" + ok + "\"b\"=hex:zz\n",
         {{1, "the file does not begin with REGEDIT4 or Windows Registry Editor Version 5.00"},
          {3, "the dword data is not 1 to 8 hex digits"},
          {5, "the hex data is not valid"}},
         "\"ok\"=\"1\"\r\n"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        std::string expected;
        for (const auto& [nLine, reason] : c.errors)
            expected +=
                (expected.empty() ? "line " : "; line ") + std::to_string(nLine) + ": " + reason;
        CRegistryHive hive;
        EXPECT_EQ(ParseProblems(hive, c.strInput), expected);
        // The key is missing when no header for it was read, as with the empty file; the survivors
        // then stay empty, which is what that case expects.
        const CRegistryKey* key = hive.FindKey(KEY);
        std::string survivors;
        if (key != nullptr) {
            // The values are copied into a hive of their own, so that ToText writes this one key
            // and no other section gets into the comparison.
            CRegistryHive only;
            for (const CRegistryValue& v : key->GetValues())
                only.SetValue(KEY, v.strName, v.nType, v.data);
            std::string text = only.ToText();
            std::string head = "REGEDIT4\r\n\r\n[" + std::string(KEY) + "]\r\n";
            // Cuts off the header with the key line in front and the two bytes of the closing
            // blank line at the end. This needs at least one surviving value wherever the key
            // exists: a hive without any would write only the file header, which is shorter than
            // head, and substr would throw. A new case must keep to that.
            survivors = text.substr(head.size(), text.size() - head.size() - 2);
        }
        EXPECT_EQ(survivors, c.strSurvivors);
    }
}

TEST(HiveDamageTest, BeyondThreeProblemsTheReasonTellsTheFirstThree)
{
    CRegistryHive hive;
    // The text set beforehand shows that a successful parse does not touch the reason, so callers
    // must go by the return value and not by an empty string.
    std::string reason = "untouched";
    EXPECT_TRUE(hive.ParseText(OneKeyFile("\"a\"=\"1\"\n"), reason));
    EXPECT_EQ(reason, "untouched");
    EXPECT_FALSE(hive.ParseText(OneKeyFile("x\ny\n\"ok\"=\"1\"\nz\nw\n"), reason));
    EXPECT_EQ(reason, "line 4: the line is not a key, a value or a comment; "
                      "line 5: the line is not a key, a value or a comment; "
                      "line 7: the line is not a key, a value or a comment; …");
    ASSERT_NE(hive.FindValue(KEY, "ok"), nullptr);
}

TEST(HiveDamageTest, BrokenUtf16FailsOnlyTheLinesItIsIn)
{
    // The third value has three bytes of hex(2) data, one and a half UTF-16 units. Its line is
    // valid text, so it must fail for its data, with another reason than the line whose characters
    // are broken.
    std::string file = Utf16FileOf("Windows Registry Editor Version 5.00\r\n[" + std::string(KEY) +
                                   "]\r\n\"a\"=\"x\"\r\n\"b\"=\"y\"\r\n\"c\"=hex(2):41,00,42\r\n");
    // A lone high surrogate in the value of "a".
    std::string a = Utf16Of("\"a\"=\"x");
    std::size_t at = file.find(a);
    ASSERT_NE(at, std::string::npos);
    // The last two bytes of the found text are the letter x. They become 00 D8, which is U+D800 in
    // little-endian order, followed by a quote instead of a low surrogate. The length 2 is passed
    // because the first of the new bytes is a NUL, at which a plain literal would end.
    file.replace(at + a.size() - 2, 2, "\x00\xD8", 2);
    CRegistryHive hive;
    EXPECT_EQ(ParseProblems(hive, file + "\x41"), // the odd byte at the end is line 6
              "line 3: the line is not valid UTF-16 text; "
              "line 5: the string data is not valid text; "
              "line 6: the line is not valid UTF-16 text");
    // The broken line was the only one to set a, so no value of that name may exist, not even one
    // with part of its text. The next line is whole and gives b as usual.
    EXPECT_EQ(hive.FindValue(KEY, "a"), nullptr);
    ASSERT_NE(hive.FindValue(KEY, "b"), nullptr);
    EXPECT_EQ(hive.FindValue(KEY, "b")->data, B("y"));
}

// A key far larger than its first index, with names the index treats apart:
// short and long (folded in place or not), other scripts, and names that
// differ only past their first eight bytes.
std::string LargeKeyName(int i)
{
    // The number at the end makes each name different, and the remainder picks its kind: 0 gives
    // var-0, 1 the long one, 2 Wert-ä-2 and 3 name-var-3. Neighbours in a key are thus of
    // different kinds, and names of one kind share a long beginning.
    switch (i % 4) {
    case 0: return "var-" + std::to_string(i);
    case 1:
        return "a long value name, longer than any folded in place, number " + std::to_string(i);
    case 2: return "Wert-ä-" + std::to_string(i);
    default: return "name-var-" + std::to_string(i);
    }
}

Bytes Numbered(int i)
{
    // Little-endian dword data from the low 16 bits, enough for the counts used here: 2999 is
    // 0x0BB7 and gives b7, 0b, 0, 0.
    return {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8), 0, 0};
}

// Each step is mirrored in a plain list of numbers, kept, which says what order the key must have.
// New names go to the end, deletions close the gap, and the positions that the key's index gives
// back must follow both.
TEST(HiveIndexTest, AKeyOfThousandsOfValuesFindsEachThroughGrowthAndDeletions)
{
    constexpr int COUNT = 3000;
    CRegistryKey key("k");
    // Where the value lands, or -1 (as std::size_t) when it is refused.
    auto setValue = [&key](const std::string& name, Bytes data) {
        std::size_t position = 0;
        std::string reason;
        // The condition is fully evaluated before either result is, so position already holds what
        // the call stored in it. The value with all bits set stands for a refusal and cannot be
        // mistaken for a real position.
        return key.SetValue(name, REG_DWORD, std::move(data), position, reason) ? position
                                                                                : ~std::size_t{0};
    };
    std::vector<int> kept; // the values in their order
    for (int i = 0; i < COUNT; ++i) {
        // No name repeats, so value number i must land at position i; any other result would mean
        // that a new name was taken for an old one.
        EXPECT_EQ(setValue(LargeKeyName(i), Numbered(i)), static_cast<std::size_t>(i));
        kept.push_back(i);
    }
    // Every third deleted, from the end, so that each one moves the values after it.
    for (int i = COUNT - 1; i >= 0; --i)
        if (i % 3 == 0) {
            EXPECT_TRUE(key.DeleteValue(FoldName(LargeKeyName(i)))) << i;
            // Erasing at index i is right only because the loop runs from the end: the numbers
            // below i have not moved yet, so number i is still at index i.
            kept.erase(kept.begin() + i);
        }
    // A name that is gone must not be deleted twice. The result is false and the remaining values
    // stay where they are.
    EXPECT_FALSE(key.DeleteValue(LargeKeyName(0)));
    // A name set again goes to the end; one that is there stays in its place.
    EXPECT_EQ(setValue(LargeKeyName(0), Numbered(0)), kept.size());
    kept.push_back(0);
    // With number 0 deleted, number 1 has moved to the front, hence position 0. The name is passed
    // in its folded form, and the comparison of spellings further down proves that the first
    // spelling was kept.
    EXPECT_EQ(setValue(FoldName(LargeKeyName(1)), Numbered(1)), 0u);

    ASSERT_EQ(key.GetValues().size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(key.GetValues()[i].strName, LargeKeyName(kept[i]));
        EXPECT_EQ(key.GetValues()[i].data, Numbered(kept[i]));
    }
    // Found in their order, against it, and in the folded form.
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(key.FindValue(LargeKeyName(kept[i])), &key.GetValues()[i]) << kept[i];
    for (std::size_t i = kept.size(); i-- > 0;)
        EXPECT_EQ(key.FindValue(FoldName(LargeKeyName(kept[i]))), &key.GetValues()[i]);
    // Starts at 3 and not at 0, since number 0 is the one deleted name that was set again.
    for (int i = 3; i < COUNT; i += 3)
        EXPECT_EQ(key.FindValue(LargeKeyName(i)), nullptr) << i;
}

// A key takes as many names as its index holds (over four thousand million,
// more than memory would hold); the test lowers that to three.  Past it,
// adding a name fails with a reason and leaves the key as it was.
class FullKeyTest : public ::testing::Test {
protected:
    // The call names no key, so the lowered limit applies to the keys that the test makes from
    // here on.
    void SetUp() override { SetKeyNameLimitForTest(3); }
    // Takes the lowered limit away again, also after a failed assertion, because GoogleTest still
    // runs TearDown then. The other tests put thousands of names in a key and would fail if the
    // limit of three stayed.
    void TearDown() override { SetKeyNameLimitForTest(0); }

    // Describes a key in one line to compare: the values in their order, then the subkeys in
    // brackets, as in "a b c [1] [2] [3]". A missing key gets a text of its own, so it is not
    // taken for an empty one.
    static std::string Names(const CRegistryKey* key)
    {
        std::string names;
        if (key == nullptr) return "(no key)";
        for (const CRegistryValue& value : key->GetValues())
            names += (names.empty() ? "" : " ") + value.strName;
        for (const auto& sub : key->GetSubKeys())
            names += (names.empty() ? "[" : " [") + sub->GetName() + "]";
        return names;
    }
};

constexpr const char* FULL_REASON = "too many names in one registry key";

TEST_F(FullKeyTest, AFileWithAFullKeyReadsWhatFitsAndTellsTheLinesOfTheRest)
{
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n";
    const std::string abc = head + "\"a\"=dword:1\r\n\"b\"=dword:2\r\n\"c\"=dword:3\r\n";
    const std::string full = "line 7: " + std::string(FULL_REASON);
    struct CCase {
        const char* pszName;
        std::string strText;
        bool bWhole;
        std::string strReason;
        std::string strNames; // of HKEY_CURRENT_USER\K
    } const cases[] = {
        {"three values", abc, true, "", "a b c"},
        {"a fourth value", abc + "\"d\"=dword:4\r\n", false, full, "a b c"},
        {"names set again, in another case", abc + "\"A\"=dword:4\r\n\"c\"=-\r\n", true, "", "a b"},
        {"a fourth value after a deletion", abc + "\"b\"=-\r\n\"d\"=dword:4\r\n", true, "",
         "a c d"},
        {"two values too many", abc + "\"d\"=dword:4\r\n\"e\"=dword:5\r\n", false,
         full + "; line 8: " + FULL_REASON, "a b c"},
        {"a fourth subkey, whose values are left out",
         head + "[HKEY_CURRENT_USER\\K\\1]\r\n[HKEY_CURRENT_USER\\K\\2]\r\n"
                "[HKEY_CURRENT_USER\\K\\3]\r\n[HKEY_CURRENT_USER\\K\\4]\r\n\"x\"=dword:1\r\n"
                "[HKEY_CURRENT_USER\\K\\1]\r\n\"y\"=dword:1\r\n",
         false, full, "[1] [2] [3]"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CRegistryHive hive;
        std::string reason;
        EXPECT_EQ(hive.ParseText(c.strText, reason), c.bWhole);
        EXPECT_EQ(reason, c.strReason);
        EXPECT_EQ(Names(hive.FindKey("HKEY_CURRENT_USER\\K")), c.strNames);
    }
}

TEST_F(FullKeyTest, WritesToAFullKeyFailAndLeaveItAsItWas)
{
    const std::string path = "HKEY_CURRENT_USER\\K";
    auto dword = [](const char* name, unsigned char n) {
        return CRegistryValue{name, REG_DWORD, {n, 0, 0, 0}};
    };
    auto full = [&] {
        CRegistryHive hive;
        for (const char* name : {"a", "b", "c"})
            EXPECT_TRUE(hive.SetValue(path, name, REG_DWORD, {1, 0, 0, 0}));
        return hive;
    };
    struct CCase {
        const char* pszName;
        std::function<bool(CRegistryHive&, std::string&)> write;
        bool bDone;
        std::string strNames;
    } const cases[] = {
        {"SetValue of a new name",
         [&](CRegistryHive& hive, std::string&) {
             return hive.SetValue(path, "d", REG_DWORD, {2, 0, 0, 0});
         },
         false, "a b c"},
        {"SetValue of a name it holds",
         [&](CRegistryHive& hive, std::string&) {
             return hive.SetValue(path, "B", REG_DWORD, {2, 0, 0, 0});
         },
         true, "a b c"},
        {"SetValues: the new names counted as left out",
         [&](CRegistryHive& hive, std::string&) {
             return hive.SetValues(path, {dword("a", 5), dword("d", 5), dword("e", 5)}) == 0;
         },
         false, "a b c"},
        {"a key under it",
         [&](CRegistryHive& hive, std::string& reason) {
             for (const char* sub : {"\\1", "\\2", "\\3"})
                 if (hive.CreateKey(path + sub, reason) == nullptr) return false;
             return hive.CreateKey(path + "\\4\\deeper", reason) != nullptr;
         },
         false, "a b c [1] [2] [3]"},
        {"SetKeyValues built again",
         [&](CRegistryHive& hive, std::string& reason) {
             return SetKeyValues(
                 hive, path, {dword("d", 1), dword("a", 1), dword("e", 1), dword("f", 1)}, reason);
         },
         false, "d a e"},
        {"SetKeyValues in place",
         [&](CRegistryHive& hive, std::string& reason) {
             return SetKeyValues(
                 hive, path, {dword("a", 1), dword("b", 1), dword("c", 1), dword("d", 1)}, reason);
         },
         false, "a b c"},
        {"SetKeyValues that fits",
         [&](CRegistryHive& hive, std::string& reason) {
             return SetKeyValues(hive, path, {dword("c", 1), dword("b", 1), dword("a", 1)}, reason);
         },
         true, "c b a"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CRegistryHive hive = full();
        std::string reason;
        EXPECT_EQ(c.write(hive, reason), c.bDone);
        if (!c.bDone && !reason.empty()) {
            EXPECT_EQ(reason, FULL_REASON);
        }
        EXPECT_EQ(Names(hive.FindKey(path)), c.strNames);
    }

    // The key's own calls.
    CRegistryKey key("k");
    std::string reason;
    std::size_t position = 0;
    std::vector<CRegistryValue> values{dword("a", 1), dword("b", 1), dword("c", 1), dword("d", 1),
                                       dword("e", 1)};
    EXPECT_FALSE(key.SetValues(values, reason));
    EXPECT_EQ(reason, FULL_REASON);
    ASSERT_EQ(values.size(), 2u); // those not set
    EXPECT_EQ(values[0].strName, "d");
    EXPECT_EQ(Names(&key), "a b c");
    reason.clear();
    EXPECT_FALSE(key.SetValue("x", REG_DWORD, {1, 0, 0, 0}, position, reason));
    EXPECT_EQ(reason, FULL_REASON);
    reason.clear();
    EXPECT_FALSE(key.AppendValue("x", REG_DWORD, {1, 0, 0, 0}, reason));
    EXPECT_EQ(reason, FULL_REASON);
    EXPECT_TRUE(key.AppendValue("B", REG_DWORD, {2, 0, 0, 0}, reason)); // held: set in place
    key.IndexAppended();
    EXPECT_EQ(key.GetValues()[1].data, (Bytes{2, 0, 0, 0}));
    key.ReserveValues(1000); // a hint: no failure, no room beyond the limit
    EXPECT_EQ(Names(&key), "a b c");
    // Deleting makes room again.
    EXPECT_EQ(key.DeleteValues({FoldName("a"), FoldName("x"), FoldName("C")}), 2u);
    EXPECT_TRUE(key.SetValue("x", REG_DWORD, {1, 0, 0, 0}, position, reason));
    EXPECT_EQ(Names(&key), "b x");
    EXPECT_EQ(key.FindValue("b"), &key.GetValues()[0]);
}

TEST(HiveIndexTest, AKeyOfHundredsOfSubkeysFindsEachAfterDeletions)
{
    CRegistryKey key("k");
    std::string reason;
    for (int i = 0; i < 600; ++i)
        ASSERT_NE(key.CreateSubKey(LargeKeyName(i), reason), nullptr);
    // Removes the even numbers and leaves 300 subkeys with the odd ones, still in the order they
    // were made.
    for (int i = 0; i < 600; i += 2)
        EXPECT_TRUE(key.DeleteSubKey(LargeKeyName(i)));
    ASSERT_EQ(key.GetSubKeys().size(), 300u);
    for (int i = 1; i < 600; i += 2) {
        CRegistryKey* found = key.FindSubKey(FoldName(LargeKeyName(i)));
        ASSERT_NE(found, nullptr) << i;
        // With the even numbers gone, number i stands at i / 2: 1 at 0, 3 at 1, and 599 at 299.
        // The index has to follow these moves just as it does for values.
        EXPECT_EQ(found, key.GetSubKeys()[static_cast<std::size_t>(i / 2)].get());
        // Creating a subkey that exists must return the same object, otherwise a second key of
        // that name would hide the values of the first.
        EXPECT_EQ(key.CreateSubKey(LargeKeyName(i), reason), found);
    }
    EXPECT_EQ(key.FindSubKey(LargeKeyName(0)), nullptr);
}

// The hive remembers the last key a path led to; each way a key can go must
// make it walk the path again.
TEST(HiveKeyCacheTest, AKeyThatIsGoneIsNotFoundThroughItsPathAgain)
{
    const std::string path = "HKEY_CURRENT_USER\\Software\\A\\B";
    struct Case {
        const char* pszWhy;
        // A plain function pointer, so the lambdas can capture nothing and spell out the path
        // themselves.
        void (*remove)(CRegistryHive& hive);
    } cases[] = {
        {"the key deleted",
         [](CRegistryHive& hive) {
             EXPECT_TRUE(hive.DeleteKey("HKEY_CURRENT_USER\\Software\\A\\B"));
         }},
        {"a key above it deleted",
         [](CRegistryHive& hive) {
             EXPECT_TRUE(hive.DeleteKey("hkey_current_user\\software\\a"));
         }},
        {"deleted through its parent, not found through the hive",
         [](CRegistryHive& hive) {
             // The key goes by way of its parent, without a call to the hive itself. A remembered
             // pointer would then point to freed memory, so the hive has to notice this case
             // without being told.
             CRegistryKey* software = hive.GetRoots()[0]->FindSubKey("software");
             EXPECT_TRUE(software->FindSubKey("a")->DeleteSubKey("b"));
         }},
        {"the hive read from text",
         [](CRegistryHive& hive) { EXPECT_EQ(ParseProblems(hive, "REGEDIT4\r\n"), ""); }},
        {"the hive moved away",
         [](CRegistryHive& hive) {
             // The tree now belongs to taken and is destroyed with it at the end of the lambda.
             // The value must be found in taken meanwhile, and the hive it came from must
             // afterwards act as an empty one.
             CRegistryHive taken = std::move(hive);
             EXPECT_NE(taken.FindValue("HKEY_CURRENT_USER\\Software\\A\\B", "x"), nullptr);
         }},
        {"the hive moved away by assignment",
         [](CRegistryHive& hive) {
             CRegistryHive taken;
             taken = std::move(hive);
             EXPECT_NE(taken.FindValue("HKEY_CURRENT_USER\\Software\\A\\B", "x"), nullptr);
         }},
        {"another hive moved over it", [](CRegistryHive& hive) { hive = CRegistryHive(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        CRegistryHive hive;
        ASSERT_TRUE(hive.SetValue(path, "x", REG_SZ, B("1")));
        // This lookup makes the path the last one used before the key is removed; without it the
        // test might not reach the remembered key at all.
        ASSERT_NE(hive.FindValue(path, "x"), nullptr);
        c.remove(hive);
        // Each kind of access goes through the path by itself, since each could use a remembered
        // key on its own: finding a key, finding a value, listing names and deleting.
        EXPECT_EQ(hive.FindKey(path), nullptr);
        EXPECT_EQ(hive.FindValue(path, "x"), nullptr);
        EXPECT_TRUE(hive.GetValueNames(path).empty());
        EXPECT_FALSE(hive.DeleteValue(path, "x"));
        // Setting a value must build the path anew, also in a hive that was moved from. The list
        // with only y then shows that the old key with its x did not come back.
        ASSERT_TRUE(hive.SetValue(path, "y", REG_SZ, B("2")));
        EXPECT_EQ(hive.GetValueNames(path), std::vector<std::string>{"y"});
    }
}

TEST(HiveKeyCacheTest, HivesWrittenInTurnKeepTheirOwnValues)
{
    // More hives than are remembered at a time, one path in all of them.
    std::vector<CRegistryHive> hives(6);
    // Going through all the hives in each round means that between two writes to one hive the same
    // path is used in five others. Each value holds the number of its hive, so a write that went
    // to the wrong one would show in the data.
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < hives.size(); ++i)
            ASSERT_TRUE(
                hives[i].SetValue(KEY, "v" + std::to_string(round), REG_SZ, B(std::to_string(i))));
    for (std::size_t i = 0; i < hives.size(); ++i) {
        EXPECT_EQ(hives[i].GetValueNames(KEY), (std::vector<std::string>{"v0", "v1", "v2"}));
        EXPECT_EQ(hives[i].FindValue(KEY, "v2")->data, B(std::to_string(i)));
    }
}

TEST(HiveFormatTest, AfterListWrittenKeysTheTreeIsWhatItsTextReadsAs)
{
    // A key that a deletion left empty is written with a header of its own;
    // read back it is listed, so it stays written when a subkey comes.
    CRegistryHive hive;
    // The header creates B and, on the way, A. After the deletion of B, A has no values, no
    // subkeys and no header of its own, yet it is written, since otherwise it would be lost from
    // the file.
    ASSERT_EQ(ParseProblems(hive, "REGEDIT4\r\n[HKEY_CURRENT_USER\\A\\B]\r\n"
                                  "[-HKEY_CURRENT_USER\\A\\B]\r\n"),
              "");
    std::string text = hive.ToText();
    EXPECT_EQ(text, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\r\n");
    CRegistryHive reread;
    ASSERT_EQ(ParseProblems(reread, text), "");
    // Marks the keys that ToText writes as if each had had a header. The text must not change by
    // this; the difference shows only once A gets a subkey below.
    hive.ListWrittenKeys();
    EXPECT_EQ(hive.ToText(), text);
    // With C under it, A merely leads to another key and would no longer be written unless it is
    // listed. The reread hive has it listed from its header, and the first hive has it from
    // ListWrittenKeys, so both must keep writing it.
    for (CRegistryHive* h : {&hive, &reread})
        ASSERT_TRUE(h->SetValue("HKEY_CURRENT_USER\\A\\C", "x", REG_SZ, B("1")));
    EXPECT_EQ(hive.ToText(), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n"
                             "\r\n[HKEY_CURRENT_USER\\A\\C]\r\n\"x\"=\"1\"\r\n\r\n");
    EXPECT_EQ(reread.ToText(), hive.ToText());
}

TEST(HiveFormatTest, OneValueSetOverAndOverInAFileIsOneValue)
{
    std::string file = "REGEDIT4\r\n[" + std::string(KEY) + "]\r\n";
    // The last line has the odd number 4999 and sets A to 2, so that is the data that stays, under
    // the name a from the first line. A parser that collects values before it indexes them must
    // still end up with one.
    for (int i = 0; i < 5000; ++i)
        file += i % 2 == 0 ? "\"a\"=dword:1\r\n" : "\"A\"=dword:2\r\n";
    CRegistryHive hive;
    ASSERT_EQ(ParseProblems(hive, file), "");
    EXPECT_EQ(hive.ToText(), OneKeyFile("\"a\"=dword:00000002\r\n"));
}

// A file that sets thousands of values and deletes most of them again, with
// "name"=- lines in every order, in another case, twice, and under a header
// that opens the key again; checked against a plain list that applies the
// lines one by one as an import would.  The parser removes deleted values in
// one pass when the key is left or a deleted name comes back, so the positions
// the index keeps must follow.
TEST(HiveFormatTest, ManyDeletionsLeaveWhatAnImportOneLineAtATimeWould)
{
    constexpr int COUNT = 3000;
    struct CLine {
        std::string strName; // as written
        bool bDelete;
        unsigned nValue;
    };
    std::vector<CLine> lines;
    for (int i = 0; i < COUNT; ++i)
        lines.push_back({LargeKeyName(i), false, static_cast<unsigned>(i)});
    for (int i = COUNT - 1; i >= 0; --i) // backwards, every value not a multiple of 3
        if (i % 3 != 0) lines.push_back({FoldName(LargeKeyName(i)), true, 0});
    // The numbers 1, 31, 61 and so on are not multiples of 3 and were deleted just before. Adding
    // 2 gives 3, 33, 63, which are multiples of 3 and so still in the key; setting those must
    // change the data but not the place.
    for (int i = 1; i < COUNT; i += 30) {
        lines.push_back({LargeKeyName(i), true, 0});       // deleted already
        lines.push_back({LargeKeyName(i), false, 7u * i}); // back, at the end
        lines.push_back({LargeKeyName(i + 2), false, 5u}); // still there: stays in place
    }
    for (int i = 2; i < COUNT; i += 90) {
        lines.push_back({LargeKeyName(i), false, 1});
        lines.push_back({LargeKeyName(i), true, 0}); // added and deleted again
    }
    // q set again right after its deletion goes to the end, though the
    // value before it was the last one found.
    for (const char* name : {"p", "q", "p"})
        lines.push_back({name, false, 9});
    lines.push_back({"q", true, 0});
    lines.push_back({"q", false, 10});

    const std::string header = std::string("[") + KEY + "]\r\n";
    std::string file = "REGEDIT4\r\n" + header;
    std::vector<std::pair<std::string, unsigned>> expected; // name as first written, value
    std::vector<std::string> folded;                        // FoldName of each name
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const CLine& line = lines[n];
        // Closes and opens the key again every 500 lines. Deletions then concern values from an
        // earlier stretch under the same header. The other key gets only a deletion of something
        // it does not hold, so it stays empty but listed, and the expected text ends with its bare
        // header.
        if (n % 500 == 499) file += "[HKEY_CURRENT_USER\\Other]\r\n\"o\"=-\r\n" + header;
        std::string quoted = "\"" + line.strName + "\"=";
        char dword[16];
        std::snprintf(dword, sizeof dword, "dword:%08x", line.nValue);
        file += quoted + (line.bDelete ? std::string("-") : std::string(dword)) + "\r\n";
        // A slow search from front to back, on purpose without any index. The lists expected and
        // folded run in parallel, so one position serves both, and each change has to be made to
        // the two together.
        auto at = std::find(folded.begin(), folded.end(), FoldName(line.strName)) - folded.begin();
        bool bThere = at != static_cast<std::ptrdiff_t>(folded.size());
        if (line.bDelete && bThere) {
            expected.erase(expected.begin() + at);
            folded.erase(folded.begin() + at);
        } else if (!line.bDelete && bThere) {
            // Only the data changes; the spelling and the place stay those of the line that first
            // added the name, as the hive must do it.
            expected[static_cast<std::size_t>(at)].second = line.nValue;
        } else if (!line.bDelete) {
            expected.emplace_back(line.strName, line.nValue);
            folded.push_back(FoldName(line.strName));
        }
    }

    CRegistryHive hive;
    ASSERT_EQ(ParseProblems(hive, file), "");
    std::string text = "REGEDIT4\r\n\r\n" + header;
    for (const auto& [name, value] : expected) {
        char dword[16];
        std::snprintf(dword, sizeof dword, "dword:%08x", value);
        text += "\"" + name + "\"=" + dword + "\r\n";
    }
    EXPECT_EQ(hive.ToText(), text + "\r\n[HKEY_CURRENT_USER\\Other]\r\n\r\n");

    // The index knows where each value is now, and deleted names are gone.
    const CRegistryKey* key = hive.FindKey(KEY);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->GetValues().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(hive.FindValue(KEY, FoldName(expected[i].first)), &key->GetValues()[i]) << i;
    // Number 5 is not a multiple of 3, so it was deleted, and none of the later loops sets it
    // again.
    EXPECT_EQ(hive.FindValue(KEY, LargeKeyName(5)), nullptr);
    std::size_t position = 0;
    // The last name is q, which was deleted and added once more. Setting it must report the last
    // position, which fails if the index still counts the values that were removed.
    ASSERT_NE(hive.SetValue(KEY, expected.back().first, REG_SZ, B("x"), position), nullptr);
    EXPECT_EQ(position, expected.size() - 1);
}

// Random files of many values under two keys whose headers come back, with
// names repeated far apart and in another case (ASCII, long, and non-ASCII
// names that fold otherwise), some deleted and set again; reading each must
// give the hive that the same lines applied one by one with SetValue and
// DeleteValue give.
TEST(HiveFormatTest, AParsedFileIsWhatItsLinesAppliedOneByOneMake)
{
    const std::string key = KEY;
    const std::string other = "HKEY_CURRENT_USER\\Software\\Other";
    // The seed is fixed and the sequence of mt19937 is laid down by the standard, so a failing
    // round fails again in the next run.
    std::mt19937 random(20261224);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // With three lines for each possible name on average, most names come back. The 200 names
        // make short files where they return soon, the 5000 names make files of 15000 lines where
        // they lie far apart.
        const int names = round % 2 == 0 ? 200 : 5000;
        std::string file = "REGEDIT4\r\n";
        CRegistryHive expected;
        const std::string* open = nullptr;
        int lines = names * 3;
        for (int i = 0; i < lines; ++i) {
            // The first line of each round is sure to get a header, since open is still null.
            // After that a header comes about once in 400 lines, and it may name the key that is
            // already open.
            if (open == nullptr || random() % 400 == 0) {
                open = random() % 3 == 0 ? &other : &key;
                file += "\r\n[" + *open + "]\r\n";
                // A header lists its key even when no value follows, and CreateKey must do the
                // same in the hive that is compared; otherwise the two texts would differ for a
                // key left empty.
                expected.CreateKey(*open);
            }
            int n = static_cast<int>(random() % static_cast<unsigned>(names));
            // The tests are made in this order, so 77, which both numbers divide, gets a long
            // name. For example 7 gives sixty times l and then 7, 11 gives été11, and 1 gives v1.
            std::string name = n % 7 == 0    ? std::string(60, 'l') + std::to_string(n)
                               : n % 11 == 0 ? "\xC3\xA9t\xC3\xA9" + std::to_string(n)
                                             : "v" + std::to_string(n);
            if (random() % 2 == 0) {
                // Another case: ASCII letters, and é to É.
                for (char& c : name)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                // The loop ends because the replacement does not contain the two bytes it looks
                // for. The loop over ASCII letters before it leaves these bytes alone, as none of
                // them lies between a and z.
                for (std::size_t at; (at = name.find("\xC3\xA9")) != std::string::npos;)
                    name.replace(at, 2, "\xC3\x89");
            }
            // The name may not be in the key, or not any more. In both the file and the hive that
            // has to be no error, so the result of DeleteValue is not looked at.
            if (random() % 10 == 0) {
                file += "\"" + name + "\"=-\r\n";
                expected.DeleteValue(*open, name);
            } else {
                unsigned value = static_cast<unsigned>(random());
                char dword[16];
                std::snprintf(dword, sizeof dword, "%08x", value);
                file += "\"" + name + "\"=dword:" + dword + "\r\n";
                // The four bytes go in with the lowest first, as the parser stores a dword:
                // dword:01020304 is 04, 03, 02, 01.
                ASSERT_TRUE(expected.SetValue(*open, name, REG_DWORD,
                                              {static_cast<unsigned char>(value),
                                               static_cast<unsigned char>(value >> 8),
                                               static_cast<unsigned char>(value >> 16),
                                               static_cast<unsigned char>(value >> 24)}));
            }
        }
        CRegistryHive hive;
        ASSERT_EQ(ParseProblems(hive, file), "");
        // ToText shows the order, the first spelling and the data all at once, so one comparison
        // covers them. It does not use the index to find a name, which is why lookups follow as a
        // check of their own.
        ASSERT_EQ(hive.ToText(), expected.ToText());
        // And the index found every value where it is.
        for (const std::string* path : {&key, &other})
            for (const std::string& name : expected.GetValueNames(*path))
                ASSERT_NE(hive.FindValue(*path, name), nullptr) << name;
    }
}

// SetValues is SetValue of each value in turn: the same hive, the same
// values refused; the same values again change nothing.
TEST(HiveIndexTest, SetValuesIsSetValueOfEachInTurn)
{
    const std::string key = KEY;
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        CRegistryHive batch, single;
        for (int pass = 0; pass < 3; ++pass) {
            std::vector<CRegistryValue> values;
            int count = round % 3 == 0 ? 3000 : 40;
            for (int i = 0; i < count; ++i) {
                unsigned n = static_cast<unsigned>(random() % static_cast<unsigned>(count));
                std::string name = (random() % 2 ? "V" : "v") + std::to_string(n);
                if (random() % 50 == 0) name += "\n"; // refused
                unsigned nType = random() % 3 == 0 ? REG_SZ : REG_DWORD;
                std::vector<unsigned char> data = {static_cast<unsigned char>(random() % 3)};
                if (nType == REG_SZ && random() % 40 == 0) data = {0xC3}; // invalid UTF-8: refused
                values.push_back({name, nType, data});
            }
            std::size_t refused = 0;
            for (const CRegistryValue& value : values)
                refused += single.SetValue(key, value.strName, value.nType, value.data) ? 0 : 1;
            std::size_t got = batch.SetValues(key, values);
            EXPECT_EQ(got, refused);
            ASSERT_EQ(batch.ToText(), single.ToText());
        }
        // The same values again change nothing.
        std::string before = batch.ToText();
        std::vector<CRegistryValue> again;
        for (const CRegistryValue& value : single.FindKey(key)->GetValues())
            again.push_back(value);
        EXPECT_EQ(batch.SetValues(key, again), 0u);
        EXPECT_EQ(batch.ToText(), before);
    }
}

} // namespace
