// The plain form of patio, for the benchmark only: a prefix table of 8 bytes
// a tile, every stretch of every side checked, input read with std::cin.

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

// Running totals over the tiles before some position, so subtracting two of them gives the counts
// of the stretch between.
struct tile {
    std::int32_t xCount;
    std::int32_t otherCount;
};

std::int32_t innerSize(std::int32_t side) { return (side - 2) * (side - 2); }
// The ring one tile wide around the inner square: side 3 gives 9 - 1 = 8, side 5 gives 25 - 9 =
// 16.
std::int32_t outerSize(std::int32_t side) { return side * side - (side - 2) * (side - 2); }

int main() {
    std::int32_t n = 0;
    std::string row;
    std::cin >> n >> row;
    std::vector<tile> prefix;
    prefix.push_back(tile{0, 0});
    for (std::int32_t i = 1; i <= n; ++i) {
        tile next = prefix.back();
        if (row[static_cast<std::size_t>(i - 1)] == 'X') ++next.xCount;
        else ++next.otherCount;
        prefix.push_back(next);
    }
    std::int64_t count = 0;
    if (n > 8) {
        for (std::int32_t side = 3; side * side <= n; ++side) {
            std::int32_t area = side * side, inner = innerSize(side), outer = outerSize(side);
            // j is one past the stretch's last tile, so j = area covers tiles 0 to area - 1.
            for (std::size_t j = static_cast<std::size_t>(area); j <= static_cast<std::size_t>(n); ++j) {
                std::int32_t dx = prefix[j].xCount - prefix[j - static_cast<std::size_t>(area)].xCount;
                std::int32_t dother = prefix[j].otherCount - prefix[j - static_cast<std::size_t>(area)].otherCount;
                // Either kind may form the ring. The two sizes are never equal for a whole side,
                // so no stretch counts twice.
                if (dx == inner && dother == outer) ++count;
                if (dx == outer && dother == inner) ++count;
            }
        }
    }
    std::cout << count << '\n' << std::flush;
    return 0;
}
