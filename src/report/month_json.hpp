// history/<year>-<MON>/month.json: the month as data for other programs (clients, maps, phone
// views), made from the bytes of the files the month read and wrote as its kept month holds
// them, through the pure readers of data/, so that it never depends on the state of a run.
// docs/month-json.md is its schema.
#pragma once

#include <string>
#include <vector>

#include "base/month_key.hpp"

// The document's version: raised whenever a field is added, renamed or changes its meaning.
constexpr int month_json_version = 1;

// The files of one month, byte for byte.
struct month_sources {
    month_key id;
    std::string campaign; // the campaign's name from campaign.toml; empty: none set
    bool has_control = false;
    std::string control; // CTRL.TQF as the month read it
    // Character K at K-1: his file as the month read it and as it wrote it for the next month.
    struct character {
        bool has_before = false;
        std::string before;
        bool has_after = false;
        std::string after;
    };
    std::vector<character> characters;
    bool has_ladies_before = false;
    std::string ladies_before;
    bool has_ladies_after = false;
    std::string ladies_after;
    std::string log; // the lines the month appended to duels.tqf
};

// The month's files from its kept month, history/<id>/ (the files it read, next/ for those it
// wrote for the next month, duels.tqf for its duels). False, with the reason, when the folder is
// missing or one of its files cannot be read.
bool read_month_sources(const month_key& id, month_sources& sources, std::string& why);

// The document, the same bytes for the same files on every platform.
std::string month_json(const month_sources& sources);

// "history/1633-MAR/month.json"
std::string month_json_path(const month_key& id);
