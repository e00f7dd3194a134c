/*
 * Keeps one pair of stream pointers shared by the output functions, so set_console redirects say
 * and complain together with whatever is written through console_out and console_err. strf only
 * builds a text and touches no stream, and stop_run ends a run by throwing, not by leaving the
 * process.
 */
#include "base/console.hpp"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
std::ostream* out_stream = &std::cout;
std::ostream* err_stream = &std::cerr;
} // namespace

std::string strf(const char* format, ...) {
    // Nearly every line fits the buffer on the stack: one formatting pass instead of two.
    char buffer[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a text too long for the buffer needs this untouched
    // copy for its second pass.
    va_copy(again, args);
    const int needed = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text;
    // The closing zero needs a place too: 255 characters still fit, 256 go to the vector. A
    // negative result, a formatting error, leaves the text empty.
    if (needed > 0 && static_cast<std::size_t>(needed) < sizeof buffer) {
        text.assign(buffer, static_cast<std::size_t>(needed));
    } else if (needed > 0) {
        std::vector<char> large(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text.assign(large.data(), static_cast<std::size_t>(needed));
    }
    va_end(again);
    return text;
}

std::ostream& console_out() {
    return *out_stream;
}
std::ostream& console_err() {
    return *err_stream;
}

void set_console(std::ostream* out, std::ostream* err) {
    out_stream = out ? out : &std::cout;
    err_stream = err ? err : &std::cerr;
}

void say(const std::string& text) {
    *out_stream << text;
}

void complain(const std::string& text) {
    out_stream->flush();
    *err_stream << text << '\n';
    err_stream->flush();
}

bool on_own_console() {
#ifdef _WIN32
    // A console shared with a shell or a script lists more than this one process.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
#else
    return false;
#endif
}

void stop_run(int status) {
    throw run_stop{status};
}
