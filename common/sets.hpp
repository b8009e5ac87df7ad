// A program's kernel sets in priority order, and the cap on them that a
// build may set (HIGHEST_SET, cpu.hpp): the first set in the list that the
// cap allows and the processor runs is the one taken. Each set is a struct
// with its `name` for --version, its `key` for the cap, and `runs()`, and
// the last set of a list runs on every processor of its machine.
#pragma once

#include <string_view>
#include <type_traits>

#include "cpu.hpp"

namespace {

template <class... Sets>
struct PriorityList {};

template <class... Sets>
constexpr bool namesASet(PriorityList<Sets...> /*sets*/, std::string_view key) {
    return ((Sets::key == key) || ...);
}

// Whether `Set` is in the list at or below the cap.
template <class Set, class... Sets>
constexpr bool belowCap(PriorityList<Sets...> /*sets*/) {
    bool capPassed = highestSet.empty();
    bool below = false;
    ((capPassed = capPassed || Sets::key == highestSet, below = below || (std::is_same_v<Set, Sets> && capPassed)),
     ...);
    return below;
}

// Whether the program may take `Set` of `list` on this processor. The
// processor is asked first, so that a capped build asks it as any other
// does.
template <class Set, class List>
bool takes(List /*list*/) {
    constexpr bool allowed = belowCap<Set>(List{});
    return Set::runs() && allowed;
}

// What `choiceOf` makes of the first set of the list that the program
// may take. The last set stands until a higher one is taken, so that the
// choice is never empty.
template <class ChoiceOf, class... Sets>
auto firstThatRuns(PriorityList<Sets...> list, ChoiceOf choiceOf) {
    auto chosen = (choiceOf(std::type_identity<Sets>{}), ...);
    (void)((takes<Sets>(list) && (chosen = choiceOf(std::type_identity<Sets>{}), true)) || ...);
    return chosen;
}

}  // namespace
