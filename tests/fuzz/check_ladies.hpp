// The ladies file: the first byte of the input picks ladynum (0..50), the rest is the file.
// The ladies read must be what the rules read, the reader prints nothing, a refusal holds one
// error that says why (and the month's stage names it on standard error), and ladies read must
// come back unchanged from the file written from them.
#pragma once

#include <algorithm>

#include "fuzz/harness.hpp"

#include "data/ladies.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"

namespace turn_fuzz {

// After a refusal `ladies` keeps those completed before the fault; check_ladies compares them only
// when `read` is true.
struct ladies_expectation {
    bool read = false; // all ladynum ladies were read
    std::vector<lady_rec> ladies;
};

// Reads the text as a plain run of words, six to a lady: name, four values, suitor. Line breaks
// count as any other blank, so a lady may be spread over several lines, and two ladies need twelve
// words.
inline ladies_expectation ladies_rules(std::string_view content, int count) {
    std::vector<std::string> words;
    std::string word;
    for (char c : content) {
        if (c_space(c)) {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank after it when the text ends without a newline.
    if (!word.empty()) {
        words.push_back(word);
    }
    // A second byte-order mark would start the first lady's name, blanks before it or not: the
    // file is refused whole.
    if (!words.empty() && words.front().substr(0, 3) == "\xEF\xBB\xBF") {
        return {};
    }
    ladies_expectation want;
    std::size_t at = 0;
    // The number has to fill the whole word, so "12x" is refused, and it has to lie within the
    // limits. `value` is written only on success.
    auto whole = [](const std::string& text, int& value) {
        const auto number = c_number_at(text, 0);
        if (!number || number->end != text.size() || !number->fits ||
            number->value < lady_value_low || number->value > lady_value_high) {
            return false;
        }
        value = number->value;
        return true;
    };
    // With a count of 0 the loop is never entered and the file passes with no ladies, even if it
    // has no words.
    while (static_cast<int>(want.ladies.size()) < count) {
        // END counts only where a name is due; as a suitor it is an ordinary word. Met before
        // `count` ladies are complete, it leaves `read` false. Words after the last lady wanted
        // are not looked at.
        if (at >= words.size() || words[at] == "END") {
            return want;
        }
        lady_rec lady;
        lady.lname = words[at++];
        if (lady.lname.size() > lady_name_limit || holds_nul(lady.lname)) {
            return want;
        }
        // The pointers stand in the order of the words in the file; changing that order would put
        // values into the wrong fields.
        for (int* value : {&lady.lady_sl, &lady.no_upkeep, &lady.col4, &lady.extra_sp}) {
            if (at >= words.size() || !whole(words[at++], *value)) {
                return want;
            }
        }
        if (at >= words.size()) {
            return want;
        }
        lady.suitor = words[at++];
        if (lady.suitor.size() > suitor_limit || holds_nul(lady.suitor)) {
            return want;
        }
        want.ladies.push_back(lady);
    }
    want.read = true;
    return want;
}

// Gives an empty string for equal records, otherwise the first difference found. Every field that
// ladies_rules fills is compared, so a field added there belongs here too.
inline std::string lady_difference(const lady_rec& a, const lady_rec& b) {
    if (a.lname != b.lname) {
        return "name " + shown(a.lname) + " against " + shown(b.lname);
    }
    if (a.lady_sl != b.lady_sl || a.no_upkeep != b.no_upkeep || a.col4 != b.col4 ||
        a.extra_sp != b.extra_sp) {
        return "the values of " + shown(a.lname);
    }
    if (a.suitor != b.suitor) {
        return "suitor " + shown(a.suitor) + " against " + shown(b.suitor);
    }
    return {};
}

// Checks read_ladies against ladies_rules first. Only a file that is read then goes on to be
// written out and read back, and to be read from disk by getladies.
inline std::string check_ladies(std::string_view input) {
    findings f;
    month_state state;
    console_capture console;
    // The cast keeps bytes above 127 from turning negative where char is signed: byte 200 gives
    // 200 % 51 = 47.
    const int count = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 51;
    // substr(1) on an empty string would throw, so empty input is passed on as it is.
    const std::string file(input.empty() ? input : input.substr(1));
    // The reader of the file skips a UTF-8 byte-order mark at its start; the text is the rest.
    const std::string content = file.substr(0, 3) == "\xEF\xBB\xBF" ? file.substr(3) : file;
    state.ladynum = count;

    ladies_read read = read_ladies(content, count);
    // Kept apart because `read` is moved from before the result is needed again.
    const bool refused = read.refused;
    const std::string out = console.out.str();
    const std::string err = console.err.str();
    const ladies_expectation want = ladies_rules(content, count);
    TURN_FUZZ_EXPECT(f, out.empty() && err.empty(), "read_ladies printed " + shown(out + err));
    const auto errors = std::count_if(read.problems.begin(), read.problems.end(),
                                      [](const problem& p) { return p.level == severity::error; });
    if (want.read) {
        TURN_FUZZ_EXPECT(
            f, !refused,
            "read_ladies refused a file the rules read: " +
                (read.problems.empty() ? std::string() : shown(problem_text(read.problems[0]))));
        TURN_FUZZ_EXPECT(f, errors == 0, "read_ladies found an error in a good file");
    } else {
        TURN_FUZZ_EXPECT(f, refused, "read_ladies accepted a file the rules refuse");
        TURN_FUZZ_EXPECT(
            f, errors == 1 && read.problems.size() == 1 && !read.problems[0].message.empty(),
            "a refusal without exactly one error that says why");
    }
    TURN_FUZZ_EXPECT(f, read.ladies.size() == read.places.size(),
                     "read_ladies placed another number of ladies than it read");
    TURN_FUZZ_EXPECT(f, read.ladies.size() <= static_cast<std::size_t>(count),
                     "read_ladies read beyond ladynum, " + std::to_string(read.ladies.size()) +
                         " ladies");
    // Done for a refused file too, so the check that entries from ladynum on are still blank
    // covers both outcomes.
    take_ladies(state, std::move(read));
    for (std::size_t k = static_cast<std::size_t>(count); k < state.misses.size(); ++k) {
        TURN_FUZZ_EXPECT(f, lady_difference(state.misses[k], lady_rec{}).empty(),
                         "read_ladies wrote beyond ladynum, into entry " + std::to_string(k));
    }
    const int result = refused ? -1 : 0;
    // The steps below need a full set of ladies in the state, so a refusal, or any finding so far,
    // ends the check here.
    if (f.any() || result != 0) {
        return f.first();
    }
    for (std::size_t k = 0; k < want.ladies.size(); ++k) {
        const std::string difference = lady_difference(state.misses[k], want.ladies[k]);
        TURN_FUZZ_EXPECT(f, difference.empty(),
                         "lady " + std::to_string(k + 1) +
                             " differs from the rules: " + difference);
    }

    // The file written from the ladies reads back into the same ladies, and it ends at END.
    std::string written;
    for (int k = 0; k < count; ++k) {
        written += lady_line(state, k);
    }
    written += "END\n";
    // Copied before the state is blanked. Without the blanking, ladies left from the first reading
    // could pass for ones read back.
    const std::vector<lady_rec> before(state.misses.begin(), state.misses.begin() + count);
    state.misses.fill(lady_rec{});
    console.clear();
    ladies_read again = read_ladies(written, count);
    TURN_FUZZ_EXPECT(
        f, !again.refused,
        "the written ladies file does not read back: " +
            (again.problems.empty() ? std::string() : shown(problem_text(again.problems[0]))) +
            " from " + shown(written));
    take_ladies(state, std::move(again));
    for (std::size_t k = 0; k < before.size(); ++k) {
        const std::string difference = lady_difference(state.misses[k], before[k]);
        TURN_FUZZ_EXPECT(f, difference.empty(),
                         "written and read back, lady " + std::to_string(k + 1) +
                             " changed: " + difference);
    }
    // The text holds `count` ladies and then END, so asking for one more meets END where a name is
    // due. At the full 50 there is no larger count to ask for within the limit.
    if (count < max_entries) {
        TURN_FUZZ_EXPECT(f, read_ladies(written, count + 1).refused,
                         "a written file yields more ladies than it holds");
    }

    // Read from the file, the ladies are the same as read from its text.
    month_state from_file;
    // getladies is given no count of its own, so ladynum has to be set in its state beforehand.
    from_file.ladynum = state.ladynum;
    {
        inside_folder here(scratch_folder::path());
        // Writes `file`, not `content`, so a byte-order mark at the start stays in and getladies
        // has to cope with it.
        if (!write_bytes("ladies.tqf", file)) {
            return "cannot write ladies.tqf into the scratch folder";
        }
        state.misses.fill(lady_rec{});
        console.clear();
        try {
            TURN_FUZZ_EXPECT(f, getladies(from_file) == 0,
                             "getladies refused what read_ladies read: " +
                                 shown(console.err.str()));
        } catch (const run_stop& stop) {
            // A stop is turned into a finding, so the exception doesn't leave the check.
            f.fail("getladies stopped with status " + std::to_string(stop.status));
        }
    }
    for (std::size_t k = 0; k < before.size(); ++k) {
        TURN_FUZZ_EXPECT(f, lady_difference(from_file.misses[k], before[k]).empty(),
                         "getladies read lady " + std::to_string(k + 1) + " otherwise");
    }
    return f.first();
}

} // namespace turn_fuzz
