// The plain form of journals, for the benchmark only: the whole token read
// into a std::string with std::cin, then scanned.

#include <cstdint>
#include <iostream>
#include <string>

int main() {
    std::string token;
    std::cin >> token;
    std::int64_t count = 0;
    if (!token.empty()) {
        const char reference = token[0];
        std::size_t j = 2;
        while (j < token.size()) {
            while (j < token.size() && token[j] == reference) j += 2;
            if (j >= token.size()) break;
            while (j < token.size() && token[j] != reference) j += 2;
            ++count;
            if (j < token.size()) j += 2;
        }
    }
    std::cout << count << '\n';
    return 0;
}
