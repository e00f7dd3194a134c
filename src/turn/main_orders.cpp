// turn-orders: writes a player's order letter into his character file and prints the reply.
#include <iostream>
#include <string>
#include <vector>

#include "orders/orders_run.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << orders_usage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "turn-orders " << TURN_VERSION << "\n";
            return 0;
        }
    }
    const int status = run_orders(args, std::cin);
    std::cout.flush();
    return status;
}
