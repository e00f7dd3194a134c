/*
 * Builds the small game folders used by the failure tests and judges what a stopped month left in
 * them. A scenario function returns a folder in memory, write puts it on disk, and take reads a
 * folder back as a snapshot of names and contents. expect_nothing_lost then compares the snapshots
 * from before and after the stopped run with that of a complete run. Folders and links have no
 * text of their own, so a snapshot holds a mark for them that begins with the byte 1.
 */
#include "failure/failure_folder.hpp"

#include <gtest/gtest.h>

#include "base/console.hpp"
#include "data/files.hpp"

namespace failure {

namespace {

lady_rec make_lady(const std::string& name, int sl) {
    lady_rec lady;
    lady.lname = name;
    lady.lady_sl = sl;
    lady.no_upkeep = 0;
    lady.col4 = 0;
    lady.extra_sp = 0;
    lady.suitor = "NONE";
    return lady;
}

bool starts_with(const std::string& text, const std::string& start) {
    // compare cuts the range to the length of the text, so a text shorter than the start is just
    // unequal and does not throw.
    return text.compare(0, start.size(), start) == 0;
}

bool is_mark(const std::string& content) {
    return starts_with(content, "\x01");
}

// The number K of a name "char" K ending, or "" when the name is not of that form.
std::string character_number(const std::string& name, const std::string& ending) {
    const std::string start = "char";
    // The length test demands at least one character between start and ending, which keeps
    // digits[0] below valid: "char.tqf" is refused here.
    if (name.size() <= start.size() + ending.size() || !starts_with(name, start) ||
        name.compare(name.size() - ending.size(), ending.size(), ending) != 0) {
        return {};
    }
    const std::string digits =
        name.substr(start.size(), name.size() - start.size() - ending.size());
    // A leading zero is refused because the program's names have none: "char12.tqf" gives "12",
    // but "char01.tqf" gives "".
    if (digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) {
        return {};
    }
    return digits;
}

// The archive name of an input file that the month keeps, or "" for one it never moves.
std::string archive_of(const std::string& name, const std::string& month) {
    // With month "MAR", "char2.tqf" becomes "char2.MAR". The control file and the duel log fall
    // through to the empty result.
    if (const std::string k = character_number(name, ".tqf"); !k.empty()) {
        return "char" + k + "." + month;
    }
    if (name == "ladies.tqf") {
        return "ladies." + month;
    }
    return {};
}

// What a complete run calls the file that a stopped run left under `name`.
std::string complete_name(const std::string& name) {
    // A character's new file may still be called "char3.upd" after a stop; its content is then
    // held against the complete run's "char3.tqf".
    if (const std::string k = character_number(name, ".upd"); !k.empty()) {
        return "char" + k + ".tqf";
    }
    return name;
}

} // namespace

folder quiet() {
    folder f;
    f.ladies = {make_lady("LADY_AA", 4), make_lady("LADY_AB", 6), make_lady("LADY_AC", 8)};
    for (int k = 1; k <= 3; ++k) {
        f.chars.push_back(test::sample_character(strf("CHAR_%d", k)));
    }
    // The log starts with text so that a run which overwrites it can be told from one that
    // appends.
    f.files["duels.tqf"] = "--------======== NEW DUEL ========--------\n"
                           "(a duel of last month)\n";
    return f;
}

// The two orders name each other's character, both in the first week.
folder challenge() {
    folder f = quiet();
    f.character(1).week_act[0] = "DUL2";
    f.character(2).week_act[0] = "DUL1";
    return f;
}

// Characters 1 and 2 carouse in the same week, and CG is an enemy of the sample character's
// regiment, so they can meet.
folder enemies() {
    folder f = quiet();
    f.character(2).regt = "CG";
    f.character(1).week_act[0] = "CAR";
    f.character(2).week_act[0] = "CAR";
    return f;
}

// Character 1 courts in week 1 the lady whose suitor is character 2. Suitor and mistress are set
// on both sides so that the two records agree.
folder doorstep() {
    folder f = quiet();
    f.lady(1).suitor = "CHAR_2";
    f.character(2).mistress = "LADY_AA";
    f.character(2).week_act[0] = "CAM";
    f.character(1).week_act[0] = "COU_LADY_AA";
    return f;
}

std::string control_text(const folder& f) {
    return strf("%-24d number of player characters\n"
                "%-24d number of non-player characters\n"
                "%-24d number of ladies\n"
                "%-24s month\n"
                "%-24d year\n",
                f.pc, f.npc, f.ladynum, f.month.c_str(), f.year);
}

std::string lady_line(const lady_rec& lady) {
    // The widths are minimums: a name longer than 25 characters is not cut but pushes the later
    // columns to the right.
    return strf("%-25s%5d%5d%5d%5d    %-25s\n", lady.lname.c_str(), lady.lady_sl, lady.no_upkeep,
                lady.col4, lady.extra_sp, lady.suitor.c_str());
}

std::string ladies_text(const std::vector<lady_rec>& ladies) {
    std::string text;
    for (const auto& lady : ladies) {
        text += lady_line(lady);
    }
    return text + "END\n";
}

void write(const folder& f, const fs::path& dir) {
    test::write_file(dir / "CTRL.TQF", control_text(f));
    test::write_file(dir / "ladies.tqf", ladies_text(f.ladies));
    for (std::size_t k = 0; k < f.chars.size(); ++k) {
        test::write_file(dir / strf("char%zu.tqf", k + 1), test::character_file(f.chars[k]));
    }
    // The extra files are written last, after the generated ones.
    for (const auto& [name, content] : f.files) {
        test::write_file(dir / name, content);
    }
}

std::string folder_mark() {
    // The space after \x01 is needed: the hex escape would otherwise swallow the "f" of "folder"
    // and yield a different byte.
    return "\x01 folder";
}

std::string link_mark(const fs::path& target) {
    return "\x01 link to " + target.string();
}

snapshot take(const fs::path& dir) {
    snapshot files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == "history") {
            continue; // the program's own record, looked at by the tests of the record
        }
        // Links are tested first because is_directory follows them: a link to a folder would be
        // recorded as a folder, and one without a target would be read as a file.
        if (entry.is_symlink()) {
            files[name] = link_mark(fs::read_symlink(entry.path()));
        } else if (entry.is_directory()) {
            files[name] = folder_mark();
        } else {
            files[name] = test::read_file(entry.path());
        }
    }
    return files;
}

std::vector<std::string> names(const snapshot& files) {
    std::vector<std::string> list;
    for (const auto& [name, content] : files) {
        list.push_back(name);
    }
    return list;
}

snapshot staged_view(const fs::path& dir, const staged_folder& month) {
    snapshot view = take(dir);
    // Moves come before new files, since a new file can take the name that a move has just freed.
    // The other way round, the new content would end up under the archive name.
    for (const staged_move& move : month.moves()) {
        const auto from = view.find(move.from);
        if (from != view.end()) {
            view[move.to] = from->second;
            view.erase(move.from);
        }
    }
    for (const staged_file& file : month.files()) {
        if (file.append) {
            // Indexing creates an empty entry when there is no such file yet, so appending then
            // equals writing it new.
            view[file.name] += disk_text(file.content);
        } else {
            view[file.name] = disk_text(file.content);
        }
    }
    return view;
}

bool is_input(const std::string& name, int characters) {
    if (name == "CTRL.TQF" || name == "ladies.tqf" || name == "duels.tqf") {
        return true;
    }
    // Only numbers up to the given count are input: with 3 characters, "char4.tqf" is just a file
    // that stands in the way.
    for (int k = 1; k <= characters; ++k) {
        if (name == strf("char%d.tqf", k)) {
            return true;
        }
    }
    return false;
}

void expect_nothing_lost(const snapshot& before, const snapshot& after, const snapshot& complete,
                         int characters, const std::string& month, const std::string& what) {
    SCOPED_TRACE(what);
    for (const auto& [name, old_content] : before) {
        const auto now = after.find(name);
        if (!is_input(name, characters) || is_mark(old_content)) {
            // Whatever stood in the way stays as it was, unless the run cleared the name.
            if (now != after.end()) {
                EXPECT_EQ(now->second, old_content) << name << " changed";
            }
            continue;
        }
        if (name == "duels.tqf") {
            // ASSERT leaves this function at once, which protects the use of the iterator below,
            // but the calling test runs on.
            ASSERT_NE(now, after.end()) << "the duel log is gone";
            EXPECT_TRUE(starts_with(now->second, old_content))
                << "the duel log lost what it held: " << now->second;
            const auto full = complete.find(name);
            ASSERT_NE(full, complete.end());
            // The log must start with the old text and itself be a start of the complete log, so
            // an append that broke off halfway passes. From "A" to a complete "ABC", "AB" is
            // accepted and "AC" is not.
            EXPECT_TRUE(starts_with(full->second, now->second))
                << "the duel log got what a complete run does not write: " << now->second;
            continue;
        }
        const std::string archive = archive_of(name, month);
        const auto kept = after.find(archive);
        // An archive counts as this run's work only if the name was free before. If it was taken,
        // the input must still be unchanged under its own name, which is checked further down.
        if (!archive.empty() && kept != after.end() && before.count(archive) == 0 &&
            !is_mark(kept->second)) {
            // Moved to its archive name by this run: there it is, byte for byte.
            EXPECT_EQ(kept->second, old_content) << name << " was not kept as " << archive;
            // The input's name may be empty after the move, when the stop came before the new file
            // took its place. If a file is there, it must be the complete new one.
            if (now != after.end()) {
                const auto next = complete.find(name);
                ASSERT_NE(next, complete.end()) << name;
                EXPECT_EQ(now->second, next->second) << "the new " << name;
            }
            continue;
        }
        ASSERT_NE(now, after.end()) << name << " is lost";
        EXPECT_EQ(now->second, old_content) << name << " was changed";
    }
    for (const auto& [name, content] : after) {
        // From here on only names that the run added are examined, so that stray or half-written
        // output is found.
        if (before.count(name) != 0 || is_mark(content)) {
            continue;
        }
        bool is_archive = false;
        for (const auto& [input, old_content] : before) {
            if (is_input(input, characters) && archive_of(input, month) == name) {
                is_archive = true;
            }
        }
        if (is_archive) {
            continue; // compared with its input above
        }
        // Unlike the log, a new file has to match in full; a part of it is a failure.
        const auto full = complete.find(complete_name(name));
        ASSERT_NE(full, complete.end()) << name << " is no output of a complete run";
        EXPECT_EQ(content, full->second) << name << " differs from a complete run's";
    }
}

} // namespace failure
