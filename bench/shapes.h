// The tables the store's benchmarks measure, built through the table's own
// entry points and the same for every run (the random graph comes from a
// generator with a fixed seed, read through its own sequence).
//
// A shape of n expression variables PREFIX0 ... PREFIX(n-1) over a root
// variable ROOT:
//   - chain: PREFIX0 = ROOT, PREFIX(i) = PREFIX(i-1) + 1;
//   - fan-in: PREFIX(i) = ROOT + i for i < n-1, and PREFIX(n-1) the sum of
//     all the others on one line;
//   - graph: PREFIX0 = ROOT, and PREFIX(i) adds 1 to 3 different variables
//     of lower number, and 1.
// plain is n plain variables PREFIX(i) = i / 2.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "store/var.h"

namespace shapes {

enum class Shape { Plain, Chain, FanIn, Graph };

inline bool ParseShape(std::string_view name, Shape& shape)
{
    if (name == "plain")
        shape = Shape::Plain;
    else if (name == "chain")
        shape = Shape::Chain;
    else if (name == "fanin")
        shape = Shape::FanIn;
    else if (name == "graph")
        shape = Shape::Graph;
    else
        return false;
    return true;
}

inline std::string Numbered(std::string_view prefix, int i)
{
    return std::string(prefix) + std::to_string(i);
}

// The expression texts of a shape, PREFIX0 first.
inline std::vector<std::string> Texts(Shape shape, std::string_view prefix, int n,
                                      std::string_view root)
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(n));
    std::mt19937 random(20240611);
    for (int i = 0; i < n; ++i) {
        if (shape == Shape::FanIn) {
            if (i < n - 1) {
                texts.push_back(std::string(root) + " + " + std::to_string(i));
                continue;
            }
            std::string sum = "0";
            for (int j = 0; j < n - 1; ++j)
                sum += "+" + Numbered(prefix, j);
            texts.push_back(std::move(sum));
            continue;
        }
        if (i == 0) {
            texts.emplace_back(root);
            continue;
        }
        if (shape == Shape::Chain) {
            texts.push_back(Numbered(prefix, i - 1) + " + 1");
            continue;
        }
        std::size_t nInputs = std::min<std::size_t>(1 + random() % 3, static_cast<std::size_t>(i));
        std::vector<int> inputs;
        while (inputs.size() < nInputs) {
            int j = static_cast<int>(random() % static_cast<unsigned>(i));
            if (std::find(inputs.begin(), inputs.end(), j) == inputs.end()) inputs.push_back(j);
        }
        std::string text;
        for (int j : inputs)
            text += Numbered(prefix, j) + " + ";
        texts.push_back(text + "1");
    }
    return texts;
}

// Adds the shape to theVariables without analysing it: call Analyse once
// every shape is in.
inline void Add(Shape shape, std::string_view prefix, int n, std::string_view root)
{
    if (shape == Shape::Plain) {
        for (int i = 0; i < n; ++i)
            theVariables.Assign(Numbered(prefix, i), i * 0.5);
        return;
    }
    std::vector<std::string> texts = Texts(shape, prefix, n, root);
    for (int i = 0; i < n; ++i) {
        auto variable = std::make_unique<CVariable>(false);
        variable->SetExpression(texts[static_cast<std::size_t>(i)]);
        theVariables.SetAt(Numbered(prefix, i), std::move(variable));
    }
}

// What Load does after reading the definitions: the analysis, then the
// recomputation.
inline void Analyse()
{
    theVariables.BuildDependencies();
    theVariables.RecomputeAll();
}

} // namespace shapes
