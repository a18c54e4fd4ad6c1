// Reads the Windows resources of the two programs as Windows does (the
// executable loaded as a data file): icon 128 with its four sizes, the
// version information and the manifest.  Run under Wine:
//   gui_resources_check VERSION MARLU32_EXE MARLU32_CLI_EXE
// Prints each fault and exits 1 when there was any.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Counts the faults of both programs, so checking can go on after one; wmain turns a count other
// than zero into exit status 1.
int s_nFaults = 0;

void Fault(const std::wstring& program, const std::string& what)
{
    std::fprintf(stderr, "%ls: %s\n", program.c_str(), what.c_str());
    ++s_nFaults;
}

#pragma pack(push, 2)
// One image in an icon group, 14 bytes as stored. Without the packing of 2 the DWORD would pad it
// to 16 bytes, and each entry after the first would be read from the wrong place.
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
// The header takes 6 bytes and count entries follow it; the array bound of 1 only marks where they
// begin.
struct GroupIcon {
    WORD reserved, type, count;
    GroupIconEntry entries[1];
};
#pragma pack(pop)

// Copies the bytes out, so the result outlives FreeLibrary. A resource that is not found gives an
// empty string, which callers take as missing.
std::string Resource(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    HRSRC found = ::FindResourceW(module, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    const char* data = static_cast<const char*>(::LockResource(loaded));
    return data == nullptr ? std::string() : std::string(data, ::SizeofResource(module, found));
}

// Looks only in the string table 040904B0. A name not found there gives an empty string, which
// Check compares like any other value. VerQueryValueW points into info, so the text is copied on
// return.
std::wstring VersionString(const std::vector<BYTE>& info, const wchar_t* name)
{
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return {};
    return static_cast<const wchar_t*>(value);
}

// Cuts each wide character to one char, which keeps ASCII intact. It serves the fault messages
// only; the comparisons use the wide strings.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

struct Program {
    const wchar_t* file;
    const wchar_t* description;
    // When true the icon must be there in the exact sizes; when false it must be absent.
    bool bIcon;
};

// A failed load, absent version information or an absent fixed block ends the check, since the
// steps after it would have nothing to read. Other faults are counted and the check goes on.
void Check(const std::wstring& path, const Program& program, const std::wstring& version)
{
    HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return Fault(path, "cannot be loaded");

    const std::string group = Resource(module, MAKEINTRESOURCEW(128), RT_GROUP_ICON);
    if (!program.bIcon) {
        if (!group.empty()) Fault(path, "has an icon it does not show");
    } else if (group.size() < 6) {
        Fault(path, "no icon 128");
    } else {
        const auto* icon = reinterpret_cast<const GroupIcon*>(group.data());
        std::string sizes;
        for (WORD i = 0; i < icon->count; ++i) {
            // A BYTE cannot hold 256, so the icon format stores that width as 0.
            unsigned width = icon->entries[i].width == 0 ? 256 : icon->entries[i].width;
            sizes += (sizes.empty() ? "" : ",") + std::to_string(width);
            // The group names its images only by id; the pixels are separate RT_ICON resources, so
            // one can be missing while its entry is there.
            if (Resource(module, MAKEINTRESOURCEW(icon->entries[i].id), RT_ICON).empty())
                Fault(path, "icon image " + std::to_string(icon->entries[i].id) + " is missing");
        }
        // Widths are joined in stored order, so the order counts too: 16, 32, 48 and 0 give
        // "16,32,48,256".
        if (sizes != "16,32,48,256") Fault(path, "icon 128 has the sizes " + sizes);
    }

    // The manifest is searched as plain text, so spacing and attribute order must match exactly.
    // An absent manifest gives four faults, one for each part.
    const std::string manifest = Resource(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    for (const char* part :
         {"<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8<",
          ">PerMonitorV2", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          "level=\"asInvoker\""})
        if (manifest.find(part) == std::string::npos)
            Fault(path, std::string("manifest without ") + part);
    ::FreeLibrary(module);

    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> info(size);
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        return Fault(path, "no version information");
    const std::pair<const wchar_t*, std::wstring> expected[] = {
        {L"CompanyName", L"Sorvane"},
        {L"ProductName", L"Marlu32"},
        {L"FileDescription", program.description},
        {L"FileVersion", version},
        {L"ProductVersion", version},
        {L"OriginalFilename", program.file},
    };
    for (const auto& [name, value] : expected) {
        std::wstring found = VersionString(info, name);
        if (found != value)
            Fault(path,
                  Narrow(name) + " is \"" + Narrow(found) + "\", not \"" + Narrow(value) + "\"");
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        fixed == nullptr)
        return Fault(path, "no fixed version information");
    // Each DWORD holds two 16-bit numbers, the higher one first. For version 2.0.1, MS is
    // 0x00020000 and LS is 0x00010000; the fourth number is not in the text and must be 0.
    std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                           std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                           std::to_wstring(HIWORD(fixed->dwFileVersionLS));
    if (numbers != version || LOWORD(fixed->dwFileVersionLS) != 0)
        Fault(path, "the file version numbers are " + Narrow(numbers));
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: gui_resources_check VERSION MARLU32_EXE MARLU32_CLI_EXE\n");
        return 2;
    }
    // The order must match the arguments: programs[0] is checked against argv[2] and programs[1]
    // against argv[3].
    const Program programs[] = {
        {L"marlu32.exe", L"Marlu32 calculator", true},
        {L"marlu32-cli.exe", L"Marlu32 terminal calculator", false},
    };
    for (int i = 0; i < 2; ++i)
        Check(argv[2 + i], programs[i], argv[1]);
    return s_nFaults == 0 ? 0 : 1;
}
