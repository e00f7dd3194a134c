// What the two halves of the file layer share: one count of calls, one fault point, one error
// text. Only src/data/disk*.cpp include this; everyone else goes through disk.hpp.
#pragma once

#include <string>

namespace disk::internal {

void set_error(const std::string& what);
// The system's own text for the failure of the call just made (errno, or GetLastError).
// Each platform's file defines it.
void set_system_error();

// One counted call; true when it is the one a test makes fail (errno is then the test's
// error, and last_error() its text).
bool fault(const char* op, const std::string& name);

// One counted call that the system answers with success or failure.
template <class Call> bool counted_call(const char* op, const std::string& name, Call call) {
    if (fault(op, name)) {
        return false;
    }
    if (!call()) {
        set_system_error();
        return false;
    }
    return true;
}

// Whether a sync_batch may sync at once (tests turn it off to see the file-by-file path).
bool batched_sync_allowed();

// True when a test makes this look-up of the name fail; errno is then the error the test chose,
// and last_error() its text.
bool lookup_faulted(const std::string& path);
// That error, for the systems that do not read errno.
int lookup_fault_error();

} // namespace disk::internal
