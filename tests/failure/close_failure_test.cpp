// A written file whose close fails may not be on the disk: the month takes it as a failed write
// and stops, the folder as it was before the month.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/disk.hpp"
#include "failure/failure_folder.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;

// The calls of a whole month of the folder, as the disk layer counts them from 1.
std::vector<std::string> traced_month(const fs::path& dir) {
    std::vector<std::string> trace;
    disk::set_fault(0, false);
    disk::set_trace(&trace);
    const test::console_run run = test::play_month(dir);
    disk::set_trace(nullptr);
    EXPECT_EQ(run.status, 0) << run.err;
    return trace;
}

// The numbers of the calls that close a file the month wrote before it was complete: its new
// files and the copies it keeps, its record, and the record of months.
std::vector<long> closes_of_written_files(const std::vector<std::string>& trace) {
    std::vector<long> closes;
    std::vector<std::string> written;
    for (std::size_t k = 0; k < trace.size(); ++k) {
        const std::string& call = trace[k];
        if (call.rfind("write ", 0) == 0) {
            written.push_back(call.substr(6));
        } else if (call.rfind("close ", 0) == 0 &&
                   std::find(written.begin(), written.end(), call.substr(6)) != written.end()) {
            closes.push_back(static_cast<long>(k) + 1);
            written.erase(std::find(written.begin(), written.end(), call.substr(6)));
            if (call == "close history/months.txt") {
                break; // the month is complete
            }
        }
    }
    return closes;
}

TEST(CloseFailure, AFailedCloseOfAWrittenFileStopsTheMonthChangingNothing) {
    test::temp_dir reference;
    failure::write(failure::quiet(), reference.path());
    const std::vector<std::string> trace = traced_month(reference.path());
    const std::vector<long> closes = closes_of_written_files(trace);
    // Nine new files, the kept copies of next month's four and of the control file (the other
    // kept copies are second names of their files, never written), the record and the months.
    ASSERT_GE(closes.size(), 16u);
    for (const long at : closes) {
        SCOPED_TRACE("failed " + trace[static_cast<std::size_t>(at - 1)]);
        test::temp_dir dir;
        failure::write(failure::quiet(), dir.path());
        const auto before = test::folder_contents(dir.path());
        disk::set_fault(at, false);
        const test::console_run run = test::play_month(dir.path());
        disk::set_fault(0, false);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err.rfind("ERROR ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Input/output error (injected)"), std::string::npos) << run.err;
        EXPECT_EQ(test::folder_contents(dir.path()), before);
        EXPECT_FALSE(fs::exists(dir / "history" / "1632-MAR"));
        EXPECT_FALSE(fs::exists(dir / "history" / "months.txt"));
        EXPECT_FALSE(fs::exists(dir / "history" / "work"));
    }
}

} // namespace
