// Names and prints the cases of parameterised tests by their `name` field.
// A test namespace brings PrintTo in with `using halvera::test::PrintTo;`
// so that GoogleTest finds it beside its cases.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace halvera::test {

template <typename Case>
concept NamedCase = requires(const Case& tested) { tested.name; };

// Names parameterised cases after their `name` field.
struct CaseName {
    template <NamedCase Case>
    std::string operator()(const testing::TestParamInfo<Case>& tested) const {
        return tested.param.name;
    }
};

// Shows a parameterised case by its name in test listings and failures.
template <NamedCase Case>
void PrintTo(const Case& tested, std::ostream* out) {
    *out << tested.name;
}

}  // namespace halvera::test
