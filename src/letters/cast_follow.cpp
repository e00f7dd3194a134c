#include "letters/cast_follow.hpp"

#include <algorithm>
#include <map>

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

// Whether two months hold the same names in the same order.
bool same_names(const month_summary& a, const month_summary& b) {
    if (a.characters.size() != b.characters.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.characters.size(); ++k) {
        if (a.characters[k].name != b.characters[k].name) {
            return false;
        }
    }
    return true;
}

// Whether a month holds a name twice, from its rows in the order of their names.
bool name_twice(const month_summary& month, const std::vector<std::size_t>& by_name) {
    for (std::size_t k = 1; k < by_name.size(); ++k) {
        if (month.characters[by_name[k - 1]].name == month.characters[by_name[k]].name) {
            return true;
        }
    }
    return false;
}

} // namespace

long long who_named(const cast_follower& f, const std::vector<month_summary>& months, std::size_t m,
                    const std::string& name) {
    const std::vector<page_character>& characters = months[m].characters;
    const std::vector<std::size_t>& rows = f.by_name[m];
    const auto at = std::lower_bound(
        rows.begin(), rows.end(), name,
        [&](std::size_t row, const std::string& wanted) { return characters[row].name < wanted; });
    if (at == rows.end() || characters[*at].name != name) {
        return -1;
    }
    return static_cast<long long>(f.who[m][*at]);
}

namespace {

// The cast followed month by month: who each name is as the months go on, and whether a step
// came after the month before.
struct follow_run {
    const std::vector<month_summary>& months;
    const std::vector<cast_step>& steps;
    cast_follower f;
    std::map<std::string, std::size_t> current;
    bool stepped = false;

    void steps_after(const std::string& after) {
        stepped = false;
        for (const cast_step& step : steps) {
            if (step.after == after) {
                apply_step(step, current, f.people);
                stepped = true;
            }
        }
    }
    void record(std::size_t m, std::size_t who, const page_character& c);
    bool as_the_month_before(std::size_t m);
    void follow_month(std::size_t m);
    void number_as_last_stepped();
};

void follow_run::record(std::size_t m, std::size_t who, const page_character& c) {
    character_history& h = f.people[who];
    h.retired = false;
    h.name = c.name;
    h.player = c.player;
    h.number = c.number;
    h.non_player = c.non_player(months[m].players);
    h.present[m] = true;
    h.sl[m] = c.sl;
    h.wealth[m] = c.wealth;
    if (m + 1 == months.size()) {
        f.last_rows.push_back(static_cast<long long>(who));
    }
}

// Most months hold the very names of the month before, in its order, with no step between: the
// same men then, and no name to look up.
bool follow_run::as_the_month_before(std::size_t m) {
    if (m == 0 || stepped || !same_names(months[m - 1], months[m]) ||
        name_twice(months[m - 1], f.by_name[m - 1])) {
        return false;
    }
    f.who[m] = f.who[m - 1];
    f.by_name[m] = f.by_name[m - 1];
    for (std::size_t k = 0; k < months[m].characters.size(); ++k) {
        record(m, f.who[m][k], months[m].characters[k]);
    }
    return true;
}

// Each character of the month found by his name, or a new man.
void follow_run::follow_month(std::size_t m) {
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
            f.people.back().present.assign(months.size(), false);
            f.people.back().sl.assign(months.size(), 0);
            f.people.back().wealth.assign(months.size(), 0);
            current[c.name] = who;
        } else {
            who = at->second;
        }
        record(m, who, c);
        f.who[m].push_back(who);
    }
    std::vector<std::size_t>& rows = f.by_name[m];
    rows.resize(month.characters.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k] = k;
    }
    std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        const int order = month.characters[a].name.compare(month.characters[b].name);
        return order < 0 || (order == 0 && a < b);
    });
    // A character who is not in a month is out of it: a later man of his name is another.
    for (auto it = current.begin(); it != current.end();) {
        it = f.people[it->second].present[m] ? std::next(it) : current.erase(it);
    }
}

// The numbers and the players as the latest step after the last month left them.
void follow_run::number_as_last_stepped() {
    const cast_step* latest = nullptr;
    for (const cast_step& step : steps) {
        if (!months.empty() && step.after == months.back().id.id()) {
            latest = &step;
        }
    }
    if (latest == nullptr) {
        return;
    }
    for (const cast_member& m : latest->cast) {
        const auto at = current.find(m.name);
        if (at != current.end()) {
            character_history& h = f.people[at->second];
            h.number = m.number;
            h.non_player = m.number > latest->players;
        }
    }
}

} // namespace

cast_follower follow_cast(const std::vector<month_summary>& months,
                          const std::vector<cast_step>& steps) {
    follow_run run{months, steps, {}, {}, false};
    run.f.who.resize(months.size());
    run.f.by_name.resize(months.size());
    run.steps_after("none");
    for (std::size_t m = 0; m < months.size(); ++m) {
        if (!run.as_the_month_before(m)) {
            run.follow_month(m);
        }
        run.steps_after(months[m].id.id());
    }
    run.number_as_last_stepped();
    return std::move(run.f);
}

} // namespace letters
