// The console of a run: progress lines and the game's own messages go to standard output,
// messages of our own checks to standard error. Tests point both streams elsewhere.
#pragma once

#include <ostream>
#include <string>

// MinGW's compiler checks formats against the old Microsoft runtime, but the program is linked
// with MinGW's own C99 printf, which knows %zu and %lld.
#ifdef __MINGW32__
#define TURN_PRINTF_FORMAT gnu_printf
#else
#define TURN_PRINTF_FORMAT printf
#endif

// printf-style formatting into a std::string, so every quoted format is reproduced exactly.
std::string strf(const char* format, ...) __attribute__((format(TURN_PRINTF_FORMAT, 1, 2)));

std::ostream& console_out();
std::ostream& console_err();
void set_console(std::ostream* out, std::ostream* err);

// Writes text to standard output exactly as given (no line end added).
void say(const std::string& text);

// A message of our own: standard output is flushed first, then the line goes to standard error.
// The text should start with "ERROR"; a line end is added.
void complain(const std::string& text);

// True when the program runs in a console window of its own, opened for it alone (a Windows
// program started by a double-click); false when started from a console or a script.
bool on_own_console();

// A stop of the run: unwinds to the driver, which ends the process with this status.
struct run_stop {
    int status;
};
[[noreturn]] void stop_run(int status);
