// A step of turn-cast put in place all or nothing, and taken back. Before it moves anything a
// step writes its plan (history/cast/<id>/plan.txt) and the bytes of every file it rewrites;
// once its moves are durable it marks them done (moved.txt) before it writes a file. A plan
// without its step in history/cast.txt is a step cut short, put back by the next program that
// opens the folder, each change proven first: a failed look-up stops, a file that is neither as
// the step found it nor as it left it is never written over, and nothing under history/cast/ is
// followed through a link. Taking a step back makes it such a plan again and puts it back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "data/cast_record.hpp"

// Puts `step` in place after `earlier` (the steps of history/cast.txt): its moves, then the
// files of `written` (path to the bytes it writes; each is one of the step's rewrites), then the
// record. False, with the reason, and the folder as before, when any of it fails.
bool carry_out_step(const std::vector<cast_step>& earlier, cast_step step,
                    const std::map<std::string, std::string>& written, std::string& why);

// What stands in the way of taking back the last step: each file it moved or wrote that is not
// as it left it, a kept old file that is missing, a look-up that failed. Empty when it can be
// taken back, every change of the put-back proven.
std::vector<std::string> step_obstacles(const cast_step& step);

// Takes back the last of `steps`, which step_obstacles cleared. False, with the reason; a
// failure part way is finished by the next program that opens the folder.
bool take_back_step(const std::vector<cast_step>& steps, std::string& why);

// Whether history/cast.txt, history/cast/ and the folders of the last step and of the next are
// turn-cast's own (files and folders, no link) and can be looked at; false, with the reason.
bool cast_record_sound(std::string& why);

// A step cut short: whether there is one (or what cannot be proven, which put_back_pending_step
// then names), and puts it back. False, with the reason, when it
// cannot be (the folder then stays as it is, for the game master).
bool cast_step_pending();
bool put_back_pending_step(std::string& why);
// Drops what a step done or put back may leave behind when cut short at its very end: its plan,
// an empty folder.
void tidy_cast_folder();
