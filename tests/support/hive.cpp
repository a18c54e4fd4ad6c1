/*
 * Lists, in the folder of a given path, the names that begin with its file name plus a tail: for
 * "a.hiv", temporaries start with "a.hiv.tmp-" and damaged copies with "a.hiv.bad-".
 */
#include "support/hive.h"

namespace {

std::vector<std::string> NamesBeside(const std::filesystem::path& path, const std::string& strTail)
{
    const std::string prefix = path.filename().string() + strTail;
    std::vector<std::string> names;
    for (const std::string& name : FolderNames(path.parent_path()))
        if (name.starts_with(prefix)) names.push_back(name);
    return names;
}

} // namespace

std::vector<std::string> FlushTemporaries(const std::filesystem::path& path)
{
    return NamesBeside(path, ".tmp-");
}

std::vector<std::string> DamagedCopies(const std::filesystem::path& path)
{
    return NamesBeside(path, ".bad-");
}
