// turn: processes one game month in the current folder. Arguments are ignored.
#include <cstdio>
#include <iostream>

#include "turn/run.hpp"

int main() {
    const int status = run_turn();
    std::cout.flush();
    if (status == 0) {
        // Wait for a key, as on a console; at the end of input this returns at once.
        std::getchar();
    }
    return status;
}
