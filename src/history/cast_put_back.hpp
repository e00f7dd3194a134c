// The checked look-ups of turn-cast's steps and the put-back of a step, every change proven
// before any is made: a failed look-up stops (proof::cannot_prove), a link is never followed, and
// a file that is neither as the step found it nor as it left it is never written over. Used by
// cast_steps alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/cast_record.hpp"
#include "data/disk.hpp"

namespace cast_put_back {

// history/cast/<id>/plan.txt, and the mark written once the step's moves are done and durable,
// before it writes a file: what it wrote is put back only when the mark stands (or a file holds
// what it wrote), and its moves only once the mark is gone.
std::string plan_of(int id);
std::string moved_mark_of(int id);

// What stands at a name; a failed look-up stops.
disk::kind look(const std::string& path);
bool there(const std::string& path);
// A file a step moves or writes: nothing when the name is free, its bytes when it is a regular
// file; anything else stops.
std::optional<std::string> file_at(const std::string& path);
std::optional<std::string> print_at(const std::string& path);
// Stops with the text and the file layer's last error when a change was not made.
void must(bool done, const std::string& what);

// history/cast.txt and history/cast/ are a file and a folder, never a link; a step's folder is
// a folder of regular files.
void guard_record();
void guard_step_folder(int id);

// The mode a file the step rewrites is made with, its kept old bytes and a put-back too: the
// roster, which holds the password hashes, is its owner's alone (0600); -1 for the others, which
// keep the mode of the file they replace.
int mode_of_rewrite(const std::string& path);

// Removes the temporary names the durable writes of a step cut short leave (the name with
// ".new").
void drop_temporaries(const cast_step& step);

// Puts back what of a planned step was done, each change proven first; then the step's folder
// goes, its plan first.
void put_back(const cast_step& step);
// Proves every change that taking back a step done would make, making none.
void prove_taking_back(const cast_step& step);

} // namespace cast_put_back
