#include "support/script.h"

#include <algorithm>
#include <memory>

#include "engine/expr.h"
#include "hive/hivefile.h"
#include "hive/profile.h"
#include "store/var.h"
#include "support/fixtures.h"

void OpenHiveFile(const std::string& path)
{
    RemoveUserVariablesForTest();
    auto backend = std::make_unique<CFileProfileBackend>(path);
    backend->Load();
    AfxGetProfile().SetBackend(std::move(backend));
    theVariables.Load();
}

bool SaveAndFlush()
{
    bool bWritten = theVariables.Save();
    return AfxGetProfile().Flush() && bWritten;
}

bool RunStoreScript(const std::string& script)
{
    bool bRan = true;
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = std::min(script.find(';', start), script.size());
        std::string line = script.substr(start, end - start);
        start = end + 1;
        line.erase(0, line.find_first_not_of(' '));
        if (line.empty()) continue;
        if (line == "-*") {
            theVariables.RemoveAllUserVariables();
        } else if (line[0] == '-') {
            theVariables.Remove(line.substr(1));
        } else if (std::size_t in = line.find(" in "); in != std::string::npos) {
            CVariable* variable = theVariables.Lookup(line.substr(0, in));
            std::size_t out = line.find(" out ");
            if (variable == nullptr || out == std::string::npos) return false;
            variable->SetBases(std::stoi(line.substr(in + 4, out - in - 4)),
                               std::stoi(line.substr(out + 5)));
        } else if (std::size_t define = line.find(":="); define != std::string::npos) {
            bRan &= theVariables.DefineExpression(line.substr(0, line.find(' ')),
                                                  line.substr(define + 3));
        } else {
            const double* value = EvaluateExpression(theVariables, line.c_str(), line.size());
            bRan &= value != nullptr;
            if (value != nullptr) theVariables.RecomputeAll();
        }
    }
    return bRan;
}

void HiveFileTest::SetUp()
{
    EngineTest::SetUp();
    CProfile& profile = AfxGetProfile();
    profile.SetRegistryKey("Sorvane");
    profile.SetProfileName("Marlu\\2.0");
    m_path = m_temp.Path() / "marlu32" / "registry.reg";
}

void HiveFileTest::TearDown()
{
    AfxGetProfile().SetBackend(nullptr);
    EngineTest::TearDown();
}
