// turn-mail: the campaign by mail. Reads the players' mail, answers it and sends the outbox.
#include <iostream>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "base/program_info.hpp"
#include "mail/mail_run.hpp"

int main(int argc, char** argv) {
    if (answer_info_request(argc, argv, "turn-mail", mail_usage)) {
        return exit_ok;
    }
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = run_mail(args);
    std::cout.flush();
    return status;
}
