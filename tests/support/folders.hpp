// The folders the tests hand to the stages that write, and the faults the file layer makes.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/disk.hpp"
#include "data/month_files.hpp"

namespace test {

// The real folder: a stage run on its own writes its files there at once.
inline real_folder& on_disk() {
    static real_folder folder;
    return folder;
}

// While it lives, call number `at` of the file layer (counted from 1 from here) fails, as a
// full disk or a vanished folder would fail it. The calls are traced, so that a test can show
// which call it was.
class call_fault {
  public:
    explicit call_fault(long at) : at_(at) {
        disk::set_trace(&trace_);
        disk::set_fault(at, false);
    }
    ~call_fault() {
        disk::set_fault(0, false);
        disk::set_trace(nullptr);
    }
    call_fault(const call_fault&) = delete;
    call_fault& operator=(const call_fault&) = delete;

    // The call that failed ("write gossip.MAY.new"), or "" when none did.
    std::string failed() const {
        return at_ >= 1 && static_cast<std::size_t>(at_) <= trace_.size()
                   ? trace_[static_cast<std::size_t>(at_ - 1)]
                   : std::string();
    }

  private:
    std::vector<std::string> trace_;
    long at_;
};

// The number, as call_fault counts, of the first call `call` ("write char2.upd.new") of the file
// layer that `stage` makes; 0 when it makes none. The stage runs once, without a fault.
inline long call_number(const std::function<void()>& stage, const std::string& call) {
    std::vector<std::string> trace;
    disk::set_fault(0, false);
    disk::set_trace(&trace);
    try {
        stage();
    } catch (...) {
        disk::set_trace(nullptr);
        throw;
    }
    disk::set_trace(nullptr);
    const auto found = std::find(trace.begin(), trace.end(), call);
    return found == trace.end() ? 0 : static_cast<long>(found - trace.begin()) + 1;
}

} // namespace test
