#include "letters/cast_follow.hpp"

namespace letters {

namespace {

// What a step does to who the names are: a rename carries the man to his new name, a
// retirement frees the name.
void apply_step(const cast_step& step, std::map<std::string, std::size_t>& current,
                std::vector<character_history>& people) {
    for (const cast_rename& r : step.renamed) {
        const auto at = current.find(r.from);
        if (at != current.end()) {
            const std::size_t who = at->second;
            current.erase(at);
            current[r.to] = who;
            people[who].name = r.to;
        }
    }
    for (const std::string& name : step.retired) {
        const auto at = current.find(name);
        if (at != current.end()) {
            people[at->second].retired = true;
            current.erase(at);
        }
    }
}

} // namespace

cast_follower follow_cast(const std::vector<month_summary>& months,
                          const std::vector<cast_step>& steps) {
    const std::size_t n = months.size();
    cast_follower f;
    f.who.resize(n);
    std::map<std::string, std::size_t> current; // who each name is, as the months go on
    auto steps_after = [&](const std::string& after) {
        for (const cast_step& step : steps) {
            if (step.after == after) {
                apply_step(step, current, f.people);
            }
        }
    };
    steps_after("none");
    for (std::size_t m = 0; m < n; ++m) {
        const month_summary& month = months[m];
        for (const page_character& c : month.characters) {
            auto at = current.find(c.name);
            // A name held twice in one month is two men: the second is another character.
            if (at != current.end() && f.people[at->second].present[m]) {
                at = current.end();
            }
            std::size_t who = 0;
            if (at == current.end()) {
                who = f.people.size();
                f.people.push_back({});
                f.people.back().present.assign(n, false);
                f.people.back().sl.assign(n, 0);
                f.people.back().wealth.assign(n, 0);
                current[c.name] = who;
            } else {
                who = at->second;
            }
            character_history& h = f.people[who];
            h.retired = false;
            h.name = c.name;
            h.player = c.player;
            h.number = c.number;
            h.non_player = c.non_player(month.players);
            h.present[m] = true;
            h.sl[m] = c.sl;
            h.wealth[m] = c.wealth;
            f.who[m].emplace(c.name, who);
            if (m + 1 == n) {
                f.last_rows.push_back(static_cast<long long>(who));
            }
        }
        // A character who is not in a month is out of it: a later man of his name is another.
        for (auto it = current.begin(); it != current.end();) {
            it = f.people[it->second].present[m] ? std::next(it) : current.erase(it);
        }
        steps_after(month.id.id());
    }
    // The numbers and the players as the latest step after the last month left them.
    const cast_step* latest = nullptr;
    for (const cast_step& step : steps) {
        if (n > 0 && step.after == months.back().id.id()) {
            latest = &step;
        }
    }
    if (latest != nullptr) {
        for (const cast_member& m : latest->cast) {
            const auto at = current.find(m.name);
            if (at != current.end()) {
                character_history& h = f.people[at->second];
                h.number = m.number;
                h.non_player = m.number > latest->players;
            }
        }
    }
    return f;
}

} // namespace letters
