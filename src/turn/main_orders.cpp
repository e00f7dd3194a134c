// turn-orders: writes a player's order letter into his character file and prints the reply.
#include <iostream>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "base/program_info.hpp"
#include "orders/orders_run.hpp"
#include "settings/settings.hpp"

int main(int argc, char** argv) {
    if (answer_info_request(argc, argv, "turn-orders", orders_usage)) {
        return exit_ok;
    }
    if (settings::refuse_malformed()) {
        return exit_orders_refused;
    }
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = run_orders(args, std::cin);
    std::cout.flush();
    return status;
}
