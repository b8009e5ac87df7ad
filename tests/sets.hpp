// The typed kernel tests of a program's sets: the reference set first,
// then every other set of the program's list, each named as GoogleTest
// names a test, and each skipped where the build's cap or the processor
// leaves it out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <type_traits>

#include "common/sets.hpp"

template <class Reference, class List>
struct WithReference;
template <class Reference, class... Listed>
struct WithReference<Reference, PriorityList<Listed...>> {
    using Type = testing::Types<Reference, Listed...>;
};
template <class Reference>
struct WithReference<Reference, PriorityList<Reference>> {
    using Type = testing::Types<Reference>;
};

class SetName {
public:
    template <class Set>
    static std::string GetName(int /*index*/) {  // NOLINT(readability-identifier-naming): GoogleTest's name
        std::string name(Set::name);
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    }
};

// The tests of `Set`, of `List`, which run only where the program would
// take it.
template <class Set, class Reference, class List>
class SetTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::is_same_v<Set, Reference>) return;
        if constexpr (!belowCap<Set>(List{})) GTEST_SKIP() << "the build takes no set above " << highestSet;
        if (!Set::runs()) GTEST_SKIP() << "this processor does not run the " << Set::name << " set";
    }
};
