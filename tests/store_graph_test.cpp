// Random graphs of defined expressions, checked against a plain cycle finder
// and a plain evaluation in topological order written here: the store finds
// every cycle and no other (message 106, from the trial and from the
// analysis), and its recomputation evaluates each expression after every
// expression that it reads.  Random runs of changes to the table check that
// what the walks keep between calls (the expressions' places, where each
// reference leads) follows every way a variable can come, go or change kind.
#include "support/fixtures.h"

#include "store/calculate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Fewer graphs where the sanitizers make each evaluation slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int GRAPH_COUNT = 20000;
#else
constexpr int GRAPH_COUNT = 100000;
#endif

const std::string CYCLIC = "Expression is cyclic";

struct CNode {
    std::string strName;
    bool bExpression = false;
    double dValue = 0;           // a plain variable's value
    int nConstant = 0;           // an expression's own term
    std::vector<int> references; // indexes of the nodes the expression reads
    int nMissing = 0;            // names it reads that no variable has
};

class CGraph {
public:
    explicit CGraph(std::mt19937& random) : m_random(random) {}

    // 2 to 12 nodes; an expression reads nodes of lower index only, so the
    // graph has no cycle unless bInjectCycles adds references upwards.
    void Build(bool bInjectCycles)
    {
        int nCount = Uniform(2, 12);
        m_nodes.assign(static_cast<std::size_t>(nCount), CNode{});
        for (int i = 0; i < nCount; ++i) {
            CNode& node = m_nodes[static_cast<std::size_t>(i)];
            node.strName = "v" + std::to_string(i) +
                           std::string(static_cast<std::size_t>(Uniform(0, 3)),
                                       static_cast<char>('a' + Uniform(0, 25)));
            node.bExpression = Uniform(0, 9) < 6;
            node.dValue = Uniform(-50, 50);
            node.nConstant = Uniform(-3, 3);
            if (!node.bExpression) continue;
            for (int j = 0; j < i; ++j)
                if (Uniform(0, 9) < 4) node.references.push_back(j);
            node.nMissing = Uniform(0, 9) == 0 ? 1 : 0;
        }
        m_nTarget = -1;
        for (int i = 0; i < nCount; ++i)
            if (m_nodes[static_cast<std::size_t>(i)].bExpression &&
                (m_nTarget < 0 || Uniform(0, 1) == 0))
                m_nTarget = i;
        if (m_nTarget < 0) {
            m_nTarget = Uniform(0, nCount - 1);
            m_nodes[static_cast<std::size_t>(m_nTarget)].bExpression = true;
        }
        if (!bInjectCycles) return;
        for (int k = Uniform(1, 2); k > 0; --k) {
            int from = PickExpression();
            m_nodes[static_cast<std::size_t>(from)].references.push_back(Uniform(from, nCount - 1));
        }
    }

    // The expression text of a node: its constant and the names it reads.
    std::string Text(const CNode& node)
    {
        std::string text = std::to_string(node.nConstant);
        for (int j : node.references) {
            const std::string& name = m_nodes[static_cast<std::size_t>(j)].strName;
            text += Uniform(0, 3) == 0 ? " + (" + name + ")" : " + " + name;
        }
        if (node.nMissing != 0) text += " + w" + std::to_string(Uniform(0, 99));
        return text;
    }

    // Whether the expressions read one another in a circle (plain variables
    // read nothing).
    bool HasCycle() const
    {
        std::vector<int> state(m_nodes.size(), 0); // 0 new, 1 on the path, 2 done
        std::function<bool(int)> visit = [&](int i) {
            const CNode& node = m_nodes[static_cast<std::size_t>(i)];
            if (!node.bExpression) return false;
            state[static_cast<std::size_t>(i)] = 1;
            for (int j : node.references) {
                if (state[static_cast<std::size_t>(j)] == 1) return true;
                if (state[static_cast<std::size_t>(j)] == 0 && visit(j)) return true;
            }
            state[static_cast<std::size_t>(i)] = 2;
            return false;
        };
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            if (state[i] == 0 && visit(static_cast<int>(i))) return true;
        return false;
    }

    // Every node's value, expressions evaluated in a topological order (the
    // graph has no cycle); a name without a variable reads as 0.
    std::vector<double> Evaluate() const
    {
        std::vector<double> values(m_nodes.size(), 0);
        std::vector<bool> done(m_nodes.size(), false);
        std::vector<int> order;
        std::function<void(int)> place = [&](int i) {
            if (done[static_cast<std::size_t>(i)]) return;
            done[static_cast<std::size_t>(i)] = true;
            const CNode& node = m_nodes[static_cast<std::size_t>(i)];
            if (node.bExpression)
                for (int j : node.references)
                    place(j);
            order.push_back(i);
        };
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            place(static_cast<int>(i));
        for (int i : order) {
            const CNode& node = m_nodes[static_cast<std::size_t>(i)];
            double& value = values[static_cast<std::size_t>(i)];
            if (!node.bExpression) {
                value = node.dValue;
                continue;
            }
            value = node.nConstant;
            for (int j : node.references)
                value += values[static_cast<std::size_t>(j)];
        }
        return values;
    }

    int Uniform(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

    std::vector<CNode> m_nodes;
    int m_nTarget = -1; // the expression defined through the trial

private:
    int PickExpression()
    {
        for (;;) {
            int i = Uniform(0, static_cast<int>(m_nodes.size()) - 1);
            if (m_nodes[static_cast<std::size_t>(i)].bExpression) return i;
        }
    }

    std::mt19937& m_random;
};

class StoreGraphTest : public EngineTest {};

// Puts a node's expression into the table as loading would, without analysis.
void PutExpression(const std::string& name, const std::string& text)
{
    auto variable = std::make_unique<CVariable>(false);
    variable->SetExpression(text);
    theVariables.SetAt(name, std::move(variable));
}

TEST_F(StoreGraphTest, CyclesAndRecomputeOrderMatchAPlainWalk)
{
    std::mt19937 random(20240611);
    CGraph graph(random);
    int nCyclic = 0;
    for (int n = 0; n < GRAPH_COUNT; ++n) {
        graph.Build(n % 2 == 1);
        RemoveUserVariablesForTest();
        std::vector<std::string> texts;
        for (const CNode& node : graph.m_nodes)
            texts.push_back(node.bExpression ? graph.Text(node) : "");
        for (std::size_t i = 0; i < graph.m_nodes.size(); ++i) {
            const CNode& node = graph.m_nodes[i];
            if (!node.bExpression)
                theVariables.Assign(node.strName, node.dValue);
            else if (static_cast<int>(i) != graph.m_nTarget)
                PutExpression(node.strName, texts[i]);
        }
        const CNode& target = graph.m_nodes[static_cast<std::size_t>(graph.m_nTarget)];
        const std::string& targetText = texts[static_cast<std::size_t>(graph.m_nTarget)];
        bool bCyclic = graph.HasCycle();
        nCyclic += bCyclic ? 1 : 0;

        auto trace = [&] {
            std::string where = "graph " + std::to_string(n) + ":";
            for (std::size_t i = 0; i < graph.m_nodes.size(); ++i)
                where += " " + graph.m_nodes[i].strName +
                         (graph.m_nodes[i].bExpression
                              ? " := " + texts[i]
                              : " = " + std::to_string(graph.m_nodes[i].dValue)) +
                         ";";
            return where;
        };

        m_messages.Clear();
        bool bAccepted = theVariables.TryDefineExpression(target.strName, targetText);
        ASSERT_EQ(bAccepted, !bCyclic) << trace();
        ASSERT_EQ(m_messages.Texts(),
                  bCyclic ? std::vector<std::string>{CYCLIC} : std::vector<std::string>{})
            << trace();
        ASSERT_EQ(theVariables.Lookup(target.strName), nullptr)
            << trace(); // the trial put the table back

        if (bCyclic) {
            PutExpression(target.strName, targetText);
            m_messages.Clear();
            bool bThrown = false;
            try {
                theVariables.BuildDependencies();
            } catch (const CAnalysisAbort& abort) {
                bThrown = abort.GetCause() == CAnalysisAbort::Cause::Refused;
            }
            ASSERT_TRUE(bThrown) << trace();
            ASSERT_EQ(m_messages.Texts(), std::vector<std::string>{CYCLIC}) << trace();
            ASSERT_FALSE(theVariables.IsDefining());
            continue;
        }

        theVariables.DefineExpression(target.strName, targetText);
        // New plain values, so that an expression recomputed before one it
        // reads would keep a value from the last round.
        for (CNode& node : graph.m_nodes) {
            if (node.bExpression) continue;
            node.dValue = graph.Uniform(-50, 50);
            theVariables.Assign(node.strName, node.dValue);
        }
        theVariables.RecomputeAll();
        ASSERT_EQ(m_messages.Texts(), std::vector<std::string>{}) << trace();
        std::vector<double> expected = graph.Evaluate();
        for (std::size_t i = 0; i < graph.m_nodes.size(); ++i) {
            const CVariable* variable = theVariables.Lookup(graph.m_nodes[i].strName);
            ASSERT_NE(variable, nullptr) << trace();
            ASSERT_EQ(variable->GetValue(), expected[i])
                << graph.m_nodes[i].strName << " in " << trace();
            ASSERT_EQ(variable->GetKind(),
                      graph.m_nodes[i].bExpression ? VARKIND_EXPRESSION : VARKIND_VARIABLE);
        }
    }
    // Both kinds of graph were made in numbers.
    EXPECT_GT(nCyclic, GRAPH_COUNT / 10);
    EXPECT_GT(GRAPH_COUNT - nCyclic, GRAPH_COUNT / 2);
}

// The table as a plain map: a name holds a value, or an expression that adds
// a constant and the names it reads (a name read twice counts twice).
struct CModelVariable {
    bool bExpression = false;
    double dValue = 0;
    int nConstant = 0;
    std::vector<std::string> reads;
};

class CModel {
public:
    std::map<std::string, CModelVariable> m_vars;

    // Whether the expressions, with name defined as candidate, read one
    // another in a circle.
    bool HasCycle(const std::string& name, const CModelVariable& candidate) const
    {
        std::map<std::string, CModelVariable> vars = m_vars;
        vars[name] = candidate;
        std::map<std::string, int> state; // 1 on the path, 2 done
        std::function<bool(const std::string&)> visit = [&](const std::string& at) {
            auto it = vars.find(at);
            if (it == vars.end() || !it->second.bExpression) return false;
            state[at] = 1;
            for (const std::string& read : it->second.reads) {
                if (state[read] == 1) return true;
                if (state[read] == 0 && visit(read)) return true;
            }
            state[at] = 2;
            return false;
        };
        for (const auto& entry : vars)
            if (state[entry.first] == 0 && visit(entry.first)) return true;
        return false;
    }

    // What every variable holds after a recomputation; a missing name reads 0.
    std::map<std::string, double> Evaluate() const
    {
        std::map<std::string, double> values;
        std::function<double(const std::string&)> value = [&](const std::string& name) {
            auto done = values.find(name);
            if (done != values.end()) return done->second;
            auto it = m_vars.find(name);
            if (it == m_vars.end()) return 0.0;
            double result = it->second.dValue;
            if (it->second.bExpression) {
                result = it->second.nConstant;
                for (const std::string& read : it->second.reads)
                    result += value(read);
            }
            values[name] = result;
            return result;
        };
        for (const auto& entry : m_vars)
            value(entry.first);
        return values;
    }
};

class StoreChangeTest : public EngineTest {
protected:
    int Uniform(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

    const std::string& AnyName()
    {
        return m_names[static_cast<std::size_t>(Uniform(0, static_cast<int>(m_names.size()) - 1))];
    }

    // A user variable of the model, or an empty text when there is none.
    std::string AnyVariable(bool bPlainOnly = false)
    {
        std::vector<std::string> names;
        for (const auto& [name, variable] : m_model.m_vars)
            if (!bPlainOnly || !variable.bExpression) names.push_back(name);
        if (names.empty()) return {};
        return names[static_cast<std::size_t>(Uniform(0, static_cast<int>(names.size()) - 1))];
    }

    CModelVariable AnyExpression(std::string& text)
    {
        CModelVariable variable;
        variable.bExpression = true;
        variable.nConstant = Uniform(-3, 3);
        text = std::to_string(variable.nConstant);
        for (int n = Uniform(0, 3); n > 0; --n) {
            variable.reads.push_back(AnyName());
            text += Uniform(0, 3) == 0 ? " + (" + variable.reads.back() + ")"
                                       : " + " + variable.reads.back();
        }
        return variable;
    }

    // The table as the model says, after the calculation that recomputes it.
    void Check(const std::string& step)
    {
        theVariables.RecomputeAll();
        std::set<std::string> names{"_result", "pi", "e"};
        for (const auto& entry : m_model.m_vars)
            names.insert(entry.first);
        std::set<std::string> listed;
        for (auto position = theVariables.GetStartPosition(); position;) {
            std::string name;
            CVariable* variable = nullptr;
            theVariables.GetNextAssoc(position, name, variable);
            EXPECT_TRUE(listed.insert(name).second) << name << " twice after " << step;
        }
        ASSERT_EQ(listed, names) << step;
        ASSERT_EQ(theVariables.GetCount(), names.size()) << step;
        std::map<std::string, double> values = m_model.Evaluate();
        for (const auto& [name, model] : m_model.m_vars) {
            const CVariable* variable = theVariables.Lookup(name);
            ASSERT_NE(variable, nullptr) << name << " after " << step;
            ASSERT_EQ(variable->GetValue(), values[name]) << name << " after " << step;
            ASSERT_EQ(variable->GetKind(),
                      model.bExpression ? VARKIND_EXPRESSION : VARKIND_VARIABLE)
                << name << " after " << step;
            if (!model.bExpression) continue;
            CNameSet reads;
            for (const std::string& read : model.reads)
                reads.Add(read);
            ASSERT_EQ(variable->GetReferences(), reads) << name << " after " << step;
        }
        ASSERT_EQ(m_messages.Texts(), m_expected) << step;
        m_messages.Clear();
        m_expected.clear();
    }

    std::mt19937 m_random{1906};
    CModel m_model;
    std::vector<std::string> m_expected; // the messages the step shows
    const std::vector<std::string> m_names{
        "a",  "b",  "c", "d", "f", "g", "h", "i", "a_name_longer_than_sixteen_bytes",
        "x1", "x2", "x3"};
};

TEST_F(StoreChangeTest, RandomChangesKeepTheWalksInStepWithTheTable)
{
    for (int run = 0; run < 300; ++run) {
        RemoveUserVariablesForTest();
        m_model.m_vars.clear();
        for (int step = 0; step < 60; ++step) {
            std::string text;
            std::string where =
                "run " + std::to_string(run) + " step " + std::to_string(step) + ": ";
            switch (Uniform(0, 10)) {
            case 0:
            case 1: { // a calculation that assigns
                const std::string& name = AnyName();
                double value = Uniform(-20, 20);
                theVariables.Assign(name, value);
                m_model.m_vars[name] = CModelVariable{false, value, 0, {}};
                where += "assign " + name;
                break;
            }
            case 2:
            case 3: { // the definition dialog, confirmed when the trial passes
                const std::string& name = AnyName();
                CModelVariable candidate = AnyExpression(text);
                bool bCyclic = m_model.HasCycle(name, candidate);
                EXPECT_EQ(theVariables.TryDefineExpression(name, text), !bCyclic) << where << text;
                if (bCyclic) {
                    m_expected = {CYCLIC};
                } else {
                    theVariables.DefineExpression(name, text);
                    if (auto it = m_model.m_vars.find(name); it != m_model.m_vars.end())
                        candidate.dValue = it->second.dValue;
                    m_model.m_vars[name] = candidate;
                }
                where += "define " + name + " as " + text;
                break;
            }
            case 4: { // a trial cancelled, or refused for its text
                const std::string& name = AnyName();
                CModelVariable candidate = AnyExpression(text);
                bool bGarbled = Uniform(0, 1) == 0;
                if (bGarbled) text += " +";
                bool bCyclic = m_model.HasCycle(name, candidate);
                EXPECT_EQ(theVariables.TryDefineExpression(name, text), !bCyclic && !bGarbled)
                    << where << text;
                // The trial's text fails the first time the walk reaches it.
                if (bGarbled)
                    m_expected = {"文法が違います"};
                else if (bCyclic)
                    m_expected = {CYCLIC};
                where += "try " + name + " as " + text;
                break;
            }
            case 5: { // Delete
                std::string name = AnyVariable();
                if (name.empty()) continue;
                theVariables.Remove(name);
                m_model.m_vars.erase(name);
                where += "remove " + name;
                break;
            }
            case 6: { // its entry removed, which destroys it, with no deletion noted
                std::string name = AnyVariable();
                if (name.empty()) continue;
                EXPECT_TRUE(theVariables.RemoveKey(name)) << where;
                m_model.m_vars.erase(name);
                where += "remove the entry of " + name;
                break;
            }
            case 7: { // a variable replaced by another object, plain or an expression
                bool bExpression = Uniform(0, 1) == 0;
                std::string name = AnyVariable(!bExpression);
                if (name.empty()) continue;
                CModelVariable candidate;
                if (bExpression) {
                    candidate = AnyExpression(text);
                    if (m_model.HasCycle(name, candidate)) continue;
                }
                auto replacement = std::make_unique<CVariable>(false);
                double value = Uniform(-20, 20);
                replacement->SetValue(value);
                if (bExpression) replacement->SetExpression(text);
                theVariables.SetAt(name, std::move(replacement)); // destroys the old one
                if (bExpression) {
                    theVariables.BuildDependencies();
                    candidate.dValue = value;
                    m_model.m_vars[name] = candidate;
                    where += "replace " + name + " by an object with " + text;
                } else {
                    m_model.m_vars[name].dValue = value;
                    where += "replace " + name;
                }
                break;
            }
            case 8: { // an expression put in as loading does, then analysed
                const std::string& name = AnyName();
                if (m_model.m_vars.count(name) != 0) continue;
                CModelVariable candidate = AnyExpression(text);
                auto variable = std::make_unique<CVariable>(false);
                variable->SetExpression(text);
                theVariables.SetAt(name, std::move(variable));
                bool bCyclic = m_model.HasCycle(name, candidate);
                bool bThrown = false;
                try {
                    theVariables.BuildDependencies();
                } catch (const CAnalysisAbort&) {
                    bThrown = true;
                }
                EXPECT_EQ(bThrown, bCyclic) << where << text;
                if (bCyclic) {
                    m_expected = {CYCLIC};
                    theVariables.Remove(name);
                    theVariables.BuildDependencies();
                } else {
                    m_model.m_vars[name] = candidate;
                }
                where += "load " + name + " as " + text;
                break;
            }
            case 9: { // a plain variable in the table given an expression directly
                std::string name = AnyVariable(true);
                if (name.empty()) continue;
                CModelVariable candidate = AnyExpression(text);
                if (m_model.HasCycle(name, candidate)) continue;
                theVariables.Lookup(name)->SetExpression(text);
                theVariables.BuildDependencies();
                candidate.dValue = m_model.m_vars[name].dValue;
                m_model.m_vars[name] = candidate;
                where += "set the expression of " + name + " to " + text;
                break;
            }
            default:
                if (Uniform(0, 3) != 0) continue;
                theVariables.RemoveAllUserVariables();
                m_model.m_vars.clear();
                where += "delete all";
                break;
            }
            Check(where);
            if (HasFatalFailure()) return;
        }
    }
}

// Reads noted for a plain variable (definition mode read on its behalf) are
// the graph's to empty at the next analysis; a trial that fails puts them
// back as they were, one that passes leaves them emptied, and a removed or
// replaced variable takes its set with it.
TEST_F(StoreGraphTest, ReadsNotedForAPlainVariableFollowTheTrials)
{
    struct CCase {
        const char* pszName;
        const char* pszTrial; // defines t
        bool bAccepted;
        CNameSet after; // p's references after the trial
    } const cases[] = {
        {"a trial that passes", "p + 1", true, {}},
        {"a cyclic trial", "q + 1", false, {"a", "b"}},
        {"a trial that does not parse", "p +", false, {"a", "b"}},
        {"a trial that assigns", "p = 1", false, {"a", "b"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        RemoveUserVariablesForTest();
        auto owned = std::make_unique<CVariable>(false);
        CVariable* p = owned.get();
        theVariables.SetAt("p", std::move(owned));
        ASSERT_TRUE(theVariables.DefineExpression("q", "t + 2"));
        p->AddReference("a");
        p->AddReference("b");
        EXPECT_EQ(theVariables.TryDefineExpression("t", c.pszTrial), c.bAccepted);
        EXPECT_EQ(theVariables.Lookup("p"), p);
        EXPECT_EQ(p->GetReferences(), c.after);
        EXPECT_EQ(theVariables.Lookup("t"), nullptr); // a trial leaves no variable
        // A second trial, after the first left the list as it did.
        EXPECT_EQ(theVariables.TryDefineExpression("t", c.pszTrial), c.bAccepted);
        EXPECT_EQ(p->GetReferences(), c.after);
        m_messages.Clear();
    }

    // Replaced while it holds noted reads: the new variable starts empty,
    // and a failed trial does not give the old set to it.
    RemoveUserVariablesForTest();
    theVariables.SetAt("p", std::make_unique<CVariable>(false));
    ASSERT_TRUE(theVariables.DefineExpression("q", "t + 2"));
    theVariables.Lookup("p")->AddReference("a");
    auto fresh = std::make_unique<CVariable>(false);
    CVariable* pFresh = fresh.get();
    theVariables.SetAt("p", std::move(fresh)); // destroys the old one
    EXPECT_FALSE(theVariables.TryDefineExpression("t", "q"));
    EXPECT_TRUE(pFresh->GetReferences().empty());

    // Removed with noted reads: a failed trial puts nothing back into it
    // (the sanitizer build sees a write to it).
    pFresh->AddReference("b");
    EXPECT_TRUE(theVariables.RemoveKey("p"));
    EXPECT_FALSE(theVariables.TryDefineExpression("t", "q"));
    m_messages.Clear();
}

// Random sessions, each run twice: once as the program runs them, where a
// line recomputes only what reads what it changed and a trial or a commit
// analyses only the new definition and what reads it, and once with every
// trial, commit and recomputation walking the whole table.  After every step
// the two runs must agree on the outcome, every message and its subject, and
// every variable (kind, value to the bit, text, left out or not).
class LimitedWorkTest : public EngineTest {
protected:
    // The names a session uses: few, so that definitions meet each other.
    static std::string Name(int n) { return "n" + std::to_string(n); }

    static std::string Snapshot()
    {
        std::string text;
        for (const auto& [name, variable] : theVariables.GetSortedEntries()) {
            double value = variable->GetValue();
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            text += name + " " + std::to_string(variable->GetKind()) + " " + std::to_string(bits) +
                    " [" + variable->GetExpression() + "] " +
                    (variable->HasAnalysisFailed() ? "out" : "in") + "\n";
        }
        return text;
    }

    std::string TakeMessages()
    {
        std::string text;
        for (const CMessage& message : m_messages.m_messages)
            text += message.strSubject + ": " + message.strText + "\n";
        m_messages.Clear();
        return text;
    }

    // A text that reads 1 to 12 names (itself, often, to make a cycle), now
    // and then _result, an assignment, a literal that reads otherwise in
    // another base, or text that does not parse.
    static std::string Text(std::mt19937& random, int nNames)
    {
        auto uniform = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        switch (uniform(0, 19)) {
        case 0: return "z = 1";
        case 1: return "1 +";
        case 2: return "_result * 2";
        case 3: return "10 + " + Name(uniform(0, nNames - 1));
        default: break;
        }
        std::string text = std::to_string(uniform(-3, 3));
        for (int i = uniform(1, 12); i > 0; --i)
            text += (uniform(0, 1) ? " + " : " - ") + Name(uniform(0, nNames - 1));
        return text;
    }

    // One session of nSteps steps from seed; its log.
    std::string Session(unsigned seed, int nSteps, bool bLimited)
    {
        RemoveUserVariablesForTest();
        g_nBaseIn = 10;
        theVariables.SetLimited(bLimited);
        m_messages.Clear();
        std::mt19937 random(seed);
        auto uniform = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        const int nNames = uniform(3, 30);
        std::string log;
        for (int step = 0; step < nSteps; ++step) {
            std::string outcome;
            switch (int op = uniform(0, 99); op < 30   ? 0
                                             : op < 45 ? 1
                                             : op < 75 ? 2
                                             : op < 85 ? 3
                                             : op < 90 ? 4
                                             : op < 97 ? 5
                                                       : 6) {
            case 0: { // an assignment, or a chain of them
                std::string line =
                    Name(uniform(0, nNames - 1)) + " = " + std::to_string(uniform(-9, 9));
                if (uniform(0, 3) == 0) line += ", " + Name(uniform(0, nNames - 1)) + " += 2";
                outcome = CalculateLine(line) != nullptr ? "=" : "x";
                break;
            }
            case 1: // a line that reads
                outcome = CalculateLine(Name(uniform(0, nNames - 1)) + " * 2 + " +
                                        std::to_string(uniform(0, 9))) != nullptr
                              ? "="
                              : "x";
                break;
            case 2: { // :def, through its trial
                std::string name = Name(uniform(0, nNames - 1));
                std::string text = Text(random, nNames);
                bool bAccepted = theVariables.TryDefineExpression(name, text);
                outcome = "def " + name + " " + text + (bAccepted ? " ok" : " refused");
                if (bAccepted)
                    outcome += theVariables.DefineExpression(name, text) ? " committed" : " failed";
                break;
            }
            case 3: // :del
                theVariables.Remove(Name(uniform(0, nNames - 1)));
                outcome = "del";
                break;
            case 4: // the input base, or a chain of definitions, each over the one before
                if (uniform(0, 1)) {
                    g_nBaseIn = uniform(0, 1) ? 16 : 10;
                    outcome = "base";
                    break;
                }
                for (int i = uniform(0, nNames - 2), n = uniform(1, 6); n > 0 && i + 1 < nNames;
                     --n, ++i) {
                    std::string name = Name(i + 1), text = Name(i) + " + 1";
                    if (theVariables.TryDefineExpression(name, text))
                        outcome += theVariables.DefineExpression(name, text) ? "c" : "f";
                    else
                        outcome += "r";
                }
                break;
            case 5: { // a load: stored expressions, cycles among them, analysed tolerantly
                for (int i = uniform(1, 4); i > 0; --i) {
                    std::string name = Name(uniform(0, nNames - 1));
                    const CVariable* replaced = theVariables.Lookup(name);
                    if (replaced != nullptr && replaced->IsReserved()) continue;
                    auto variable = std::make_unique<CVariable>(false);
                    variable->SetExpression(Text(random, nNames));
                    theVariables.SetAt(name, std::move(variable)); // destroys the one replaced
                }
                outcome = "load " + std::to_string(theVariables.BuildDependenciesTolerant());
                theVariables.RecomputeAll();
                break;
            }
            default:
                if (uniform(0, 3) == 0) {
                    theVariables.RemoveAllUserVariables();
                    outcome = "delall";
                } else {
                    outcome = CalculateLine("_result + 1") != nullptr ? "=" : "x";
                }
                break;
            }
            log += std::to_string(step) + " " + outcome + "\n" + TakeMessages() + Snapshot();
        }
        theVariables.SetLimited(true);
        g_nBaseIn = 10;
        return log;
    }
};

TEST_F(LimitedWorkTest, SessionsEndAsTheFullWalksEndThem)
{
    for (unsigned seed = 1; seed <= 600; ++seed) {
        std::string limited = Session(seed, 80, true);
        std::string full = Session(seed, 80, false);
        ASSERT_EQ(limited, full) << "seed " << seed;
    }
}

} // namespace
