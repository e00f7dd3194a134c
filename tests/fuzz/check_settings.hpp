// The settings file: any bytes as campaign.toml, read as every program reads it first.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings.hpp"
#include "settings/stand_ins.hpp"

namespace turn_fuzz {

// A control character that no value may hold (a line feed only between an address's lines).
inline bool has_control(std::string_view text, bool line_feeds) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && !(line_feeds && byte == '\n')) || byte == 0x7f) {
            return true;
        }
        if (byte == 0xc2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            return true;
        }
    }
    return false;
}

// Empty when the outcome keeps the rules: either values within their limits and no problem, or
// problems, each on a line of the file with words, and no value at all.
inline std::string check_settings(std::string_view text) {
    const settings::read_result result = settings::parse_settings(text);
    const settings::campaign_settings& v = result.values;
    if (!result.ok()) {
        if (v != settings::campaign_settings{} || result.mail_table || !result.mail.empty()) {
            return "a malformed file gave values";
        }
        long long lines = 1;
        for (char c : text) {
            lines += c == '\n' ? 1 : 0;
        }
        int previous = 0;
        for (const settings::problem& p : result.problems) {
            if (p.line < 1 || p.line > lines) {
                return "a problem on line " + std::to_string(p.line) + " of a text of " +
                       std::to_string(lines);
            }
            if (p.line < previous) {
                return "the problems are not in the order of their lines";
            }
            previous = p.line;
            if (p.what.empty()) {
                return "a problem without words";
            }
        }
        return {};
    }
    for (const std::string* name : {&v.campaign_name, &v.master_name}) {
        if (settings::text_length(*name) > settings::name_limit || has_control(*name, false)) {
            return "a name past its limit or with a control character: " + *name;
        }
    }
    if (has_control(v.master_address, true) || v.master_address.starts_with('\n') ||
        v.master_address.ends_with('\n')) {
        return "an address with a control character or a blank line at an end";
    }
    std::size_t lines = 1;
    std::size_t start = 0;
    for (std::size_t end = v.master_address.find('\n'); end != std::string::npos;
         start = end + 1, end = v.master_address.find('\n', start)) {
        if (settings::text_length(v.master_address.substr(start, end - start)) >
            settings::address_line_limit) {
            return "an address line past its limit";
        }
        ++lines;
    }
    if (lines > settings::address_lines_limit ||
        settings::text_length(v.master_address.substr(start)) > settings::address_line_limit) {
        return "an address past its limits";
    }
    // The [mail] entries come back as the file has them: no stand-in of the parser's left in
    // them, each on a line of the file.
    for (const settings::mail_entry& e : result.mail) {
        if (settings::line_of_stand_in(e.key) != 0 || settings::line_of_stand_in(e.text) != 0) {
            return "a [mail] entry holds a stand-in: " + e.key;
        }
        if (e.line < 1 || !result.mail_table) {
            return "a [mail] entry without its line or its table: " + e.key;
        }
    }
    return {};
}

} // namespace turn_fuzz
