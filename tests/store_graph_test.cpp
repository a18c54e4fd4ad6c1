// Random graphs of defined expressions, checked against a plain cycle finder
// and a plain evaluation in topological order written here: the store finds
// every cycle and no other (message 106, from the trial and from the
// analysis), and its recomputation evaluates each expression after every
// expression that it reads.
#include "support/fixtures.h"

#include <cstddef>
#include <functional>
#include <random>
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
    auto* variable = new CVariable(false);
    variable->SetExpression(text);
    theVariables.SetAt(name, variable);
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
            } catch (int abort) {
                bThrown = abort == ANALYSIS_ABORT;
            }
            ASSERT_TRUE(bThrown) << trace();
            ASSERT_EQ(m_messages.Texts(), std::vector<std::string>{CYCLIC}) << trace();
            ASSERT_FALSE(theVariables.m_bDefining);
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

} // namespace
