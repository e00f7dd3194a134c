// Taking a month back, one step at a time, each only on proof from the copies the month kept:
// the one reversal that the recovery of a month cut short while it was put in place and
// turn-undo both run, each in its own order of steps and in its own words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "history/proof.hpp"
#include "history/record.hpp"

// What taking steps back will change, once each is proven. The recovery carries out each step
// as soon as it is proven; turn-undo proves every step of a phase before it carries out any.
using reversal_plan = std::vector<std::function<void()>>;
void carry_out(reversal_plan& plan);

// Each step looks first, so that it can be taken again after it was itself cut short: undone
// when the file at hand is the one the month made or read (its kept copy says so), left alone
// when it was never done or is undone already, and anything else stops (proof::cannot_prove)
// before it changes anything.
class step_reversal {
  public:
    // A file the month created: removed.
    void created(const std::string& name, reversal_plan& plan) const;
    // A file the month wrote over an earlier one: the earlier one back over it.
    void replaced(const std::string& name, reversal_plan& plan) const;
    // Last year's archive that the month took out of the way: back under its name.
    void set_aside(const std::string& name, reversal_plan& plan) const;
    // This month's file renamed to its archive: next month's file removed, the archive renamed
    // back.
    void moved(const std::string& now, const std::string& archive, reversal_plan& plan) const;
    // The duel log: removed when the month made it, else cut back to its length before.
    void log(bool existed, std::uint64_t before, reversal_plan& plan) const;

  protected:
    // kept: the folder of the month's copies; fresh: where its new files were made ready, while
    // it is put in place (empty once it is kept).
    step_reversal(std::string kept, std::string fresh, const proof::voice& v)
        : kept_(std::move(kept)), fresh_(std::move(fresh)), voice_(v) {}
    ~step_reversal() = default;
    step_reversal(const step_reversal&) = delete;
    step_reversal& operator=(const step_reversal&) = delete;

    // The copies: a file as the month wrote or read it, next month's as it wrote it, and the
    // earlier file it replaced or set aside.
    std::string copy_of(const std::string& name) const { return kept_ + "/" + name; }
    std::string next_of(const std::string& name) const { return kept_ + "/next/" + name; }
    std::string earlier_of(const std::string& name) const { return kept_ + "/replaced/" + name; }
    const std::string& kept() const { return kept_; }
    disk::kind kind_at(const std::string& path) const { return proof::kind_at(path, voice_); }
    bool there(const std::string& path) const { return proof::there(path, voice_); }
    proof::bytes kept_bytes(const std::string& path) const {
        return proof::kept_bytes(path, voice_);
    }
    // Whether a file there is the one the month wrote (its kept copy, or its new file still
    // under two names).
    bool written_by_month(const std::string& name) const;
    // One file under two names, as a rename cut short between its halves leaves it, or two
    // files alike byte for byte (a copy of such a folder); a failed read is no likeness.
    static bool same_or_equal(const std::string& a, const std::string& b);

    // What each program says, and proves, where the two encodings of the month differ.
    // Whether a file found under a name is the one the month kept as `name` by the fingerprint
    // its record lists, where it lists one: a kept copy that is a second name of the folder's
    // file changes with it, so only the fingerprint shows an edit made in place.
    virtual bool print_holds(const std::string& name, const std::string& found) const {
        (void)name;
        (void)found;
        return true;
    }
    // The month's file, found under its name, is not the one it wrote.
    virtual std::string not_written(const std::string& name) const = 0;
    // Neither the earlier file nor one under its name is there: stops, or takes it as done.
    virtual void both_missing(const std::string& name, const std::string& earlier,
                              bool replaced) const = 0;
    // A file stands where a file set aside goes back.
    virtual std::string in_the_way(const std::string& name, const std::string& earlier) const = 0;
    // The archive name is free: stops unless this month's file is back under its name.
    virtual void archive_gone(const std::string& now, const std::string& archive,
                              const std::string& input) const = 0;
    // Whether last year's archive still stands at the archive name, so that the rename was not
    // done (stops when the file under its name is not this month's either).
    virtual bool last_years_archive_stands(const std::string& now, const std::string& archive,
                                           bool now_is_input) const = 0;
    // The archive is not this month's file as the month read it.
    virtual std::string archive_not_read(const std::string& now,
                                         const std::string& archive) const = 0;
    // Whether the file under this month's name may go as next month's file.
    virtual bool next_months(const std::string& now) const = 0;
    // It may not.
    virtual std::string not_next_months(const std::string& now,
                                        const std::string& archive) const = 0;
    // Whether the log is as the month left it (to be cut back), as before it (left alone), or
    // neither (stops). Called with what stands at its name.
    virtual bool log_as_left(disk::kind k, bool existed, std::uint64_t before) const = 0;
    virtual std::string cannot_cut_log(std::uint64_t before) const = 0;

  private:
    // The earlier file back under its name; `replaced`: over the month's own file once proven.
    void earlier_back(const std::string& name, bool replaced, reversal_plan& plan) const;

    std::string kept_;
    std::string fresh_;
    proof::voice voice_;
};

// Puts the folder back as a record in state committing says it was before the month, in the
// reverse order of the commit: the record of months, the kept month, the renames, last year's
// archives, the sheets, the log; then the record of the month before back in place. Each step
// only on proof of what the folder holds; stops at the first step it cannot prove or make,
// with the reason, changing nothing more. Can be run again after it was itself cut short.
bool put_back(const month_record& r, std::string& why);
