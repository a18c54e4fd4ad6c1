#include "hive/hivefile.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "platform/atomicfile.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "platform/utf.h"
#include "res/resource.h"

namespace {

constexpr std::size_t COMPACTION_MIN = 4096; // writes kept before CompactWrites is considered
const std::vector<CRegistryValue> NO_VALUES;

std::size_t CountValues(const CRegistryHive& hive)
{
    std::size_t count = 0;
    std::vector<const CRegistryKey*> pending;
    for (const auto& root : hive.GetRoots())
        pending.push_back(root.get());
    while (!pending.empty()) {
        const CRegistryKey* key = pending.back();
        pending.pop_back();
        count += key->GetValues().size();
        for (const auto& child : key->GetSubKeys())
            pending.push_back(child.get());
    }
    return count;
}

} // namespace

CTextDigest CTextDigest::Of(std::string_view text)
{
    XXH128_hash_t hash = XXH3_128bits(text.data(), text.size());
    return {text.size(), hash.low64, hash.high64};
}

#ifdef _WIN32
// On Windows the user's roaming application data: %APPDATA%\Sorvane\Marlu32.
std::string DefaultHivePath()
{
    const char* appData = std::getenv("APPDATA");
    if (appData == nullptr) return {};
    std::string base = appData;
    bool bDrive = base.size() >= 3 && base[1] == ':' && (base[2] == '\\' || base[2] == '/');
    bool bShare = base.size() >= 3 && base[0] == '\\' && base[1] == '\\';
    if (!bDrive && !bShare) return {};
    while (base.size() > 3 && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    return JoinPath(base, "Sorvane\\Marlu32\\registry.reg");
}
#else
std::string DefaultHivePath()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (home != nullptr && home[0] == '/') {
        base = home;
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        base += "/.config";
    } else {
        return {};
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return JoinPath(base, "marlu32/registry.reg");
}
#endif

CHiveFileCopy ReadHiveFileCopy(const std::string& strPath)
{
    CHiveFileCopy copy;
    std::string folder, name;
    SplitPath(strPath, folder, name);
    auto failed = [&copy](std::string reason) {
        copy.read = CHiveFileCopy::Read::Failed;
        copy.strReason = std::move(reason);
        return std::move(copy);
    };
    if (name.empty()) return failed({});
    std::string realFolder, realName, detail;
    switch (LocateFile(folder, name, realFolder, realName, detail)) {
    case Located::NoFolder: return copy;
    case Located::Failed:
    case Located::NotAFile:
    case Located::Error: return failed(detail);
    case Located::Found: break;
    }
    CFileFolder dir;
    bool bMissing = false;
    if (!dir.OpenForRead(realFolder, bMissing, detail))
        return bMissing ? std::move(copy) : failed(detail);
    std::string bytes;
    switch (dir.Read(realName, bytes, detail)) {
    case ReadResult::Missing: return copy;
    case ReadResult::Failed: return failed(detail);
    case ReadResult::Whole: break;
    }
    copy.read = CHiveFileCopy::Read::Whole;
    if (!bytes.empty()) copy.hive.ParseText(bytes, copy.strReason);
    return copy;
}

CFileProfileBackend::CFileProfileBackend(std::string strPath) : m_strPath(std::move(strPath))
{
    SplitPath(m_strPath, m_strFolder, m_strName);
}

void CFileProfileBackend::ReportDamage(const std::string& strReason)
{
    if (m_bDamageReported) return;
    m_bDamageReported = true;
    MessageBoxText(FormatText(LoadString(IDS_PROFILE_DAMAGED), {m_strPath, strReason}),
                   MB_OK | MB_ICONEXCLAMATION);
}

void CFileProfileBackend::Load()
{
    CRegistryHive previous; // what the writes not flushed yet point into
    if (!m_written.writes.empty()) previous = std::move(m_hive);
    m_hive = CRegistryHive();
    m_base = Base::Unknown;
    std::string bytes;
    FileRead read = ReadForLoad(bytes);
    std::string damage;
    // An empty file (cut off, or made by hand) holds nothing to lose: it is
    // said so, and no copy of it is kept.
    const bool bEmpty = read == FileRead::Whole && bytes.empty();
    bool bDamaged = read == FileRead::Whole && !bEmpty && !m_hive.ParseText(bytes, damage);
    // A second Load keeps them; one that does not fit into the file's key
    // (a full one) is lost with the key's own values, as the file holds them.
    std::string full;
    m_written = ReplayWrites(m_written, previous, m_hive, full);
    if (bEmpty && !m_bDamageReported) {
        m_bDamageReported = true;
        MessageBoxText(FormatText(LoadString(IDS_PROFILE_EMPTY), {m_strPath}),
                       MB_OK | MB_ICONEXCLAMATION);
    }
    if (bDamaged) {
        ReportDamage(damage);
    } else if (read == FileRead::Whole) {
        m_base = Base::Text;
        m_baseDigest = CTextDigest::Of(bytes);
    } else if (read == FileRead::Missing) {
        m_base = Base::Missing;
    }
    // A merged key holds what was read; one written since the last flush gets
    // this process's changes merged in, as its flush would write them.
    for (CMergedKey& merged : m_merged) {
        merged.source = CMergedKey::Source::Hive;
        merged.fileValues = std::vector<CRegistryValue>();
        if (!merged.bWritten) continue;
        const CRegistryKey* key = m_hive.FindKey(merged.strPath);
        merged.fileValues = key != nullptr ? key->GetValues() : NO_VALUES;
        merged.source = CMergedKey::Source::Kept;
        SetKeyValues(m_hive, merged.strPath, merged.hook->Merge(merged.fileValues), full);
    }
}

CFileProfileBackend::FileRead CFileProfileBackend::ReadForLoad(std::string& bytes)
{
    if (m_strName.empty()) return FileRead::Failed;
    auto unreadable = [this](const std::string& reason) {
        m_bDamageReported = true;
        MessageBoxText(FormatText(LoadString(IDS_PROFILE_UNREADABLE), {m_strPath, reason}),
                       MB_OK | MB_ICONEXCLAMATION);
        return FileRead::Failed;
    };
    std::string folder, name, detail;
    switch (LocateFile(m_strFolder, m_strName, folder, name, detail)) {
    case Located::NoFolder: return FileRead::Missing;
    case Located::Failed:
    case Located::NotAFile:
    case Located::Error: return unreadable(detail);
    case Located::Found: break;
    }
    CFileFolder dir;
    bool bMissing = false;
    if (!dir.OpenForRead(folder, bMissing, detail))
        return bMissing ? FileRead::Missing : unreadable(detail);
    dir.RemoveStaleTemporaries(name);

    std::string error;
    switch (dir.Read(name, bytes, error)) {
    case ReadResult::Missing: return FileRead::Missing;
    case ReadResult::Failed: return unreadable(error);
    case ReadResult::Whole: break;
    }
    return FileRead::Whole;
}

void CFileProfileBackend::KeepFileValues(CMergedKey& merged, const CRegistryKey* held)
{
    if (merged.source != CMergedKey::Source::Hive) return;
    // The first change since the key was as the file holds it.
    merged.source = CMergedKey::Source::Unknown;
    if (m_base != Base::Unknown) {
        merged.fileValues = held != nullptr ? held->GetValues() : NO_VALUES;
        merged.source = CMergedKey::Source::Kept;
    }
}

bool CFileProfileBackend::WriteValues(const std::string& strKey, std::vector<CRegistryValue> values)
{
    const std::string& path = FullKeyPath(strKey);
    CMergedKey* merged = MergedKeyFor(path);
    if (merged == nullptr) return CProfileBackend::WriteValues(strKey, std::move(values));
    if (values.empty()) return true;
    merged->bWritten = true;
    // Before the first value that changes the key, the key as it is then is
    // the file's values: a write of values it holds as they are keeps it so.
    if (merged->source == CMergedKey::Source::Hive) {
        const CRegistryKey* held = m_hive.FindKey(path);
        bool bChanges = held == nullptr ||
                        std::any_of(values.begin(), values.end(), [held](const CRegistryValue& v) {
                            const CRegistryValue* old = held->FindValue(v.strName);
                            return old == nullptr || old->nType != v.nType || old->data != v.data;
                        });
        if (!bChanges) return true;
        KeepFileValues(*merged, held);
    }
    return m_hive.SetValues(path, std::move(values)) == 0;
}

bool CFileProfileBackend::WriteValue(const std::string& strKey, const std::string& strName,
                                     unsigned nType, std::vector<unsigned char> data)
{
    const std::string& path = FullKeyPath(strKey);
    CMergedKey* merged = MergedKeyFor(path);
    if (merged != nullptr) {
        const CRegistryKey* held = m_hive.FindKey(path);
        const CRegistryValue* old = held != nullptr ? held->FindValue(strName) : nullptr;
        // A write that changes nothing leaves the key as the file holds it
        // (a save of variables that stayed the same).
        merged->bWritten = true;
        if (old != nullptr && old->nType == nType && old->data == data) return true;
        KeepFileValues(*merged, held);
    }
    if (merged == nullptr && !m_bValuesChanged) {
        const CRegistryValue* old = m_hive.FindValue(path, strName);
        m_bValuesChanged = old == nullptr || old->nType != nType || old->data != data;
    }
    std::size_t position = 0;
    CRegistryKey* key = m_hive.SetValue(path, strName, nType, std::move(data), position);
    if (key == nullptr) return false;
    if (merged != nullptr) return true;
    CWriteLog& log = m_written;
    if (log.paths.empty() || log.paths.back() != path) log.paths.push_back(path);
    if (key->GetValues()[position].strName != strName)
        log.renamed.emplace_back(log.writes.size(), strName);
    log.writes.push_back({log.paths.size() - 1, position});
    if (log.writes.size() >= m_nNextCompaction) {
        // Each value written is in m_hive, so writes beyond twice its values
        // are mostly of values written before, and half or more can go.
        if (log.writes.size() > 2 * CountValues(m_hive)) CompactWrites();
        m_nNextCompaction = 2 * log.writes.size() + COMPACTION_MIN;
    }
    return true;
}

CFileProfileBackend::CWriteLog
CFileProfileBackend::ReplayWrites(const CWriteLog& log, const CRegistryHive& source,
                                  CRegistryHive& target, std::string& strReason, bool* pbChanged)
{
    CWriteLog landed;
    landed.paths = log.paths;
    landed.writes.reserve(log.writes.size());
    auto renamed = log.renamed.begin();
    for (std::size_t i = 0; i < log.writes.size(); ++i) {
        const CWriteLog::CWrite& write = log.writes[i];
        const std::string& path = log.paths[write.nPath];
        const CRegistryValue* value = nullptr;
        if (const CRegistryKey* key = source.FindKey(path);
            key != nullptr && write.nPosition < key->GetValues().size())
            value = &key->GetValues()[write.nPosition];
        std::string_view name = value != nullptr ? std::string_view(value->strName) : "";
        if (renamed != log.renamed.end() && renamed->first == i) name = (renamed++)->second;
        // Nothing deletes from the hive in memory, and the path passed the
        // hive's checks when it was written, so neither test fails.
        CRegistryKey* key = value != nullptr ? target.CreateKey(path) : nullptr;
        if (key == nullptr) continue;
        if (pbChanged != nullptr && !*pbChanged) {
            const CRegistryValue* old = key->FindValue(name);
            *pbChanged = old == nullptr || old->nType != value->nType || old->data != value->data;
        }
        std::size_t position = 0;
        if (!key->SetValue(name, value->nType, value->data, position, strReason)) continue;
        if (key->GetValues()[position].strName != name)
            landed.renamed.emplace_back(landed.writes.size(), std::string(name));
        landed.writes.push_back({write.nPath, position});
    }
    return landed;
}

void CFileProfileBackend::CompactWrites()
{
    // The writes of each value together, the first one first.
    struct CPlace {
        const CRegistryKey* pKey;
        std::size_t nPosition;
        std::size_t nWrite;
    };
    std::vector<CPlace> places;
    places.reserve(m_written.writes.size());
    for (std::size_t i = 0; i < m_written.writes.size(); ++i) {
        const CWriteLog::CWrite& write = m_written.writes[i];
        places.push_back({m_hive.FindKey(m_written.paths[write.nPath]), write.nPosition, i});
    }
    std::sort(places.begin(), places.end(), [](const CPlace& a, const CPlace& b) {
        if (a.pKey != b.pKey) return std::less<const CRegistryKey*>()(a.pKey, b.pKey);
        return a.nPosition != b.nPosition ? a.nPosition < b.nPosition : a.nWrite < b.nWrite;
    });
    std::vector<bool> bKept(m_written.writes.size(), false);
    for (std::size_t i = 0; i < places.size(); ++i)
        if (i == 0 || places[i].pKey != places[i - 1].pKey ||
            places[i].nPosition != places[i - 1].nPosition)
            bKept[places[i].nWrite] = true;

    KeepWrites(bKept);
}

void CFileProfileBackend::KeepWrites(const std::vector<bool>& bKept)
{
    CWriteLog kept;
    std::vector<std::size_t> newPath(m_written.paths.size(), m_written.paths.size());
    auto renamed = m_written.renamed.begin();
    for (std::size_t i = 0; i < m_written.writes.size(); ++i) {
        bool bRenamed = renamed != m_written.renamed.end() && renamed->first == i;
        if (!bKept[i]) {
            if (bRenamed) ++renamed;
            continue;
        }
        CWriteLog::CWrite write = m_written.writes[i];
        if (newPath[write.nPath] == m_written.paths.size()) {
            newPath[write.nPath] = kept.paths.size();
            kept.paths.push_back(m_written.paths[write.nPath]);
        }
        if (bRenamed) kept.renamed.emplace_back(kept.writes.size(), (renamed++)->second);
        kept.writes.push_back({newPath[write.nPath], write.nPosition});
    }
    m_written = std::move(kept);
}

bool CFileProfileBackend::DropWritesTo(std::string_view folded)
{
    std::vector<bool> bPathDropped(m_written.paths.size());
    for (std::size_t i = 0; i < m_written.paths.size(); ++i)
        bPathDropped[i] = FoldsTo(m_written.paths[i], folded);
    std::vector<bool> bKept(m_written.writes.size());
    bool bDropped = false;
    for (std::size_t i = 0; i < m_written.writes.size(); ++i) {
        bKept[i] = !bPathDropped[m_written.writes[i].nPath];
        bDropped |= !bKept[i];
    }
    if (bDropped) KeepWrites(bKept);
    return bDropped;
}

const CFileProfileBackend::CMergedKey*
CFileProfileBackend::MergedKeyFor(std::string_view path) const
{
    for (const CMergedKey& merged : m_merged)
        if (path == merged.strPath || FoldsTo(path, merged.strFolded)) return &merged;
    return nullptr;
}

CFileProfileBackend::CMergedKey* CFileProfileBackend::MergedKeyFor(std::string_view path)
{
    return const_cast<CMergedKey*>(std::as_const(*this).MergedKeyFor(path));
}

bool CFileProfileBackend::SetMergeHook(const std::string& strKey,
                                       std::shared_ptr<CProfileMergeHook> hook)
{
    const std::string& path = FullKeyPath(strKey);
    CMergedKey* merged = MergedKeyFor(path);
    if (hook == nullptr) {
        if (merged == nullptr) return true;
        if (merged->bWritten) {
            // Every value of the key, as a write to go on top of the file.
            if (const CRegistryKey* key = m_hive.FindKey(merged->strPath)) {
                m_written.paths.push_back(merged->strPath);
                for (std::size_t i = 0; i < key->GetValues().size(); ++i)
                    m_written.writes.push_back({m_written.paths.size() - 1, i});
                // Unlike the writes they replay, they may change the file.
                m_bValuesChanged |= !key->GetValues().empty();
            }
        }
        m_merged.erase(m_merged.begin() + (merged - m_merged.data()));
        return true;
    }
    if (merged != nullptr) {
        merged->hook = std::move(hook);
        return true;
    }
    CMergedKey added;
    added.strPath = path;
    added.strFolded = FoldName(path);
    added.hook = std::move(hook);
    // Writes to the key so far are the hook's to merge now; what the file
    // holds of the key is no longer in m_hive.
    if (DropWritesTo(added.strFolded)) {
        added.bWritten = true;
        added.source = CMergedKey::Source::Unknown;
    }
    m_merged.push_back(std::move(added));
    return true;
}

std::shared_ptr<CProfileMergeHook>
CFileProfileBackend::GetMergeHook(const std::string& strKey) const
{
    const CMergedKey* merged = MergedKeyFor(FullKeyPath(strKey));
    return merged != nullptr ? merged->hook : nullptr;
}

bool CFileProfileBackend::MergeKeys(CRegistryHive& result, bool bUnchanged,
                                    std::string_view fileText,
                                    std::vector<CMissingMerge>& missing, std::string& strReason)
{
    bool bChanged = false;
    for (std::size_t i = 0; i < m_merged.size(); ++i) {
        CMergedKey& merged = m_merged[i];
        if (!merged.bWritten) continue;
        const CRegistryKey* key = result.FindKey(merged.strPath);
        const std::vector<CRegistryValue>* fileValues =
            key != nullptr ? &key->GetValues() : &NO_VALUES;
        // result read from the file holds the file's values: the replayed
        // writes are never a merged key's.  m_hive holds them only while the
        // key was not changed since it was as the file holds it.
        if (bUnchanged && merged.source == CMergedKey::Source::Unknown) {
            CRegistryHive file;
            std::string damage; // none: the text was read whole before
            if (m_base == Base::Text) file.ParseText(fileText, damage);
            const CRegistryKey* held = file.FindKey(merged.strPath);
            merged.fileValues = held != nullptr ? held->GetValues() : NO_VALUES;
            merged.source = CMergedKey::Source::Kept;
        }
        if (bUnchanged && merged.source == CMergedKey::Source::Kept)
            fileValues = &merged.fileValues;
        std::vector<CRegistryValue> values;
        // Over a file still missing, IsNothingToWrite merged the same values
        // of m_hive's key over none.
        CMissingMerge* done = bUnchanged && fileValues->empty() && i < missing.size() &&
                                      missing[i].bDone
                                  ? &missing[i]
                                  : nullptr;
        if (done != nullptr && !done->bKept) {
            values = std::move(done->values);
        } else if (done != nullptr && key == nullptr) {
            // Kept as it is: no key, no values.
        } else if (key == nullptr) {
            values = merged.hook->Merge(*fileValues);
        } else if (done != nullptr ||
                   !merged.hook->MergeChanges(*fileValues, key->GetValues(), values)) {
            bChanged |= key->GetValues() != *fileValues;
            continue;
        }
        bChanged |= values != *fileValues;
        if (bUnchanged && merged.source == CMergedKey::Source::Hive) {
            // m_hive's key is about to change; a retry of a flush that fails
            // needs the file's values.
            merged.fileValues = *fileValues;
            merged.source = CMergedKey::Source::Kept;
        }
        if (!SetKeyValues(result, merged.strPath, std::move(values), strReason)) bChanged = true;
    }
    return bChanged;
}

bool CFileProfileBackend::Flush(std::string& strReason)
{
    bool bMerge = std::any_of(m_merged.begin(), m_merged.end(),
                              [](const CMergedKey& merged) { return merged.bWritten; });
    // Writes that only repeat what this process read (settings saved as
    // they were) change nothing: no lock is taken and the file is not read.
    if (!m_bValuesChanged && !bMerge) {
        ForgetWrites();
        return true;
    }
    std::vector<CMissingMerge> missing;
    if (IsNothingToWrite(missing)) {
        // No folder, lock or file is made for it.
        ForgetWrites();
        return true;
    }
    std::string detail;
    std::string damage;
    bool bFlushed = FlushOrExplain(detail, damage, missing);
    if (!damage.empty()) ReportDamage(damage);
    if (bFlushed) return true;
    strReason = FormatText(LoadString(IDS_PROFILE_NOT_SAVED), {m_strPath, detail});
    return false;
}

bool CFileProfileBackend::IsNothingToWrite(std::vector<CMissingMerge>& missing)
{
    // Over a missing file every write of a value adds one.
    if (m_base != Base::Missing || m_bValuesChanged) return false;
    missing.resize(m_merged.size());
    bool bNothing = true;
    for (std::size_t i = 0; i < m_merged.size(); ++i) {
        CMergedKey& merged = m_merged[i];
        if (!merged.bWritten) continue;
        const CRegistryKey* key = m_hive.FindKey(merged.strPath);
        const std::vector<CRegistryValue>& current = key != nullptr ? key->GetValues() : NO_VALUES;
        // The merge keeps the key as it is, or gives the values it would write.
        CMissingMerge& merge = missing[i];
        merge.bKept = !merged.hook->MergeChanges(NO_VALUES, current, merge.values);
        merge.bDone = true;
        bNothing &= (merge.bKept ? current : merge.values).empty();
    }
    return bNothing;
}

void CFileProfileBackend::ForgetWrites()
{
    m_written = CWriteLog();
    m_nNextCompaction = 0;
    m_bValuesChanged = false;
    for (CMergedKey& merged : m_merged)
        if (std::exchange(merged.bWritten, false)) merged.hook->Flushed();
}

bool CFileProfileBackend::FlushOrExplain(std::string& strDetail, std::string& strDamage,
                                         std::vector<CMissingMerge>& missing)
{
    if (m_strName.empty()) {
        strDetail = LoadString(IDS_FLUSH_NO_FILE);
        return false;
    }
    if (!CreateFolders(m_strFolder, strDetail)) return false;
    // The file where its links lead: its lock, temporaries and copies lie
    // beside it there, and the links stay links.
    std::string folder, name;
    switch (LocateFile(m_strFolder, m_strName, folder, name, strDetail)) {
    case Located::Found: break;
    case Located::NoFolder:
        strDetail = FormatText(LoadString(IDS_FLUSH_NO_FOLDER), {m_strFolder});
        return false;
    case Located::Failed: return false;
    case Located::NotAFile:
        strDetail = FormatText(LoadString(IDS_FLUSH_CANNOT_READ), {m_strPath, strDetail});
        return false;
    case Located::Error:
        strDetail = FormatText(LoadString(IDS_FLUSH_CANNOT_OPEN_FOLDER), {m_strFolder, strDetail});
        return false;
    }
    CFileFolder dir;
    if (!dir.OpenForFlush(folder, strDetail)) return false;

    bool bReadOnly = false;
    std::string lockDetail;
    if (!dir.Lock(name, bReadOnly, lockDetail) && !bReadOnly) {
        strDetail = lockDetail;
        return false;
    }

    std::string bytes;
    std::string error;
    unsigned nMode = 0600; // a new file's; an existing one keeps its own
    ReadResult read = dir.Read(name, bytes, error, &nMode);
    if (read == ReadResult::Failed) {
        strDetail = FormatText(LoadString(IDS_FLUSH_CANNOT_READ), {m_strPath, error});
        return false;
    }
    // A file as this process left it needs no reading: m_hive is what it
    // reads as with the writes on top.
    bool bUnchanged = read == ReadResult::Missing
                          ? m_base == Base::Missing
                          : m_base == Base::Text && CTextDigest::Of(bytes) == m_baseDigest;
    CRegistryHive fresh;
    CWriteLog landed; // the writes in fresh
    bool bDamaged = false;
    if (!bUnchanged && read == ReadResult::Whole && !bytes.empty())
        bDamaged = !fresh.ParseText(bytes, strDamage);
    bool bReplayChanged = false;
    std::string full; // a key of the file that cannot take the writes
    if (!bUnchanged) landed = ReplayWrites(m_written, m_hive, fresh, full, &bReplayChanged);
    CRegistryHive& result = bUnchanged ? m_hive : fresh;
    bool bMergedChanged = MergeKeys(result, bUnchanged, bytes, missing, full);
    if (!full.empty()) {
        strDetail = FormatText(LoadString(IDS_FLUSH_CANNOT_WRITE), {m_strPath, full});
        return false;
    }
    std::string text = result.ToText();

    // A file that holds what would be written already (written in another
    // layout, a regedit export, a damaged line that reads as nothing) is
    // left as it is: a save that changes nothing writes nothing.
    // No write changed a value of what the file holds: it is left as it is
    // even when the text would differ (another layout, a regedit export, a
    // damaged line that reads as nothing).  A save that changes nothing
    // writes nothing.
    bool bChanged = (bUnchanged ? m_bValuesChanged : bReplayChanged) || bMergedChanged;
    bool bHeld = read == ReadResult::Whole && (text == bytes || !bChanged);
    // Nor does one that would make a file of empty keys where there is none.
    bool bNothing = read == ReadResult::Missing && CountValues(result) == 0;
    if (bNothing) {
        ForgetWrites();
        return true;
    }
    if (!bHeld && text.size() > HiveFileLimit()) {
        // It could not be read again: the file keeps what it holds.
        strDetail = FormatText(LoadString(IDS_FLUSH_TOO_LARGE),
                               {std::to_string(text.size()), HiveFileLimitText(), m_strPath});
        return false;
    }
    if (!bHeld && bReadOnly) {
        strDetail = lockDetail;
        return false;
    }
    if (!bHeld && bDamaged && CTextDigest::Of(bytes) != m_copiedDamage) {
        // A retry over the same damaged file has its copy already.
        if (!dir.KeepDamagedCopy(name, bytes, strDetail)) return false;
        m_copiedDamage = CTextDigest::Of(bytes);
    }
    if (!bHeld && !dir.Replace(name, text, nMode, m_strPath, strDetail)) return false;

    // What the file now holds reads back as result with its written keys
    // listed, and the writes are in it.
    result.ListWrittenKeys();
    if (!bUnchanged) {
        m_hive = std::move(fresh);
        m_written = std::move(landed);
    }
    m_base = Base::Text;
    m_baseDigest = CTextDigest::Of(bHeld ? bytes : text);
    m_copiedDamage = CTextDigest();
    for (CMergedKey& merged : m_merged) {
        merged.source = CMergedKey::Source::Hive;
        merged.fileValues = std::vector<CRegistryValue>();
    }
    if (!bHeld && !dir.Sync(error)) {
        strDetail = FormatText(LoadString(IDS_FLUSH_NOT_SYNCED), {m_strPath, error});
        return false;
    }
    ForgetWrites();
    return true;
}
