/*
 * Builds the text mailed for a refused letter, giving each problem a line of its own with its
 * message filtered through printable.
 */
#include "orders/refusal.hpp"

#include "base/console.hpp"

std::string printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, fall
        // below 0x20 and turn every accented letter into '?'. Tabs and newlines do become '?', so
        // a message cannot break out of its line.
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    return shown;
}

std::string refusal_text(const std::vector<letter_problem>& problems) {
    std::string text = "Your letter of orders could not be taken, so nothing was changed: your "
                       "character file keeps the orders it had.\n\n";
    text += "What stands in the way:\n";
    for (const letter_problem& problem : problems) {
        text += problem.line > 0 ? strf("  line %d of your letter: ", problem.line)
                                 : std::string("  your letter: ");
        text += printable(problem.message) + "\n";
    }
    text += "\nPlease send the letter again, mended. It needs a line \"character: NAME\" (your "
            "character's name as your results sheet gives it, or the number of his file) and a "
            "line such as \"week 1: CAR:GAM50\" for each week it gives; \"show off: yes\" or "
            "\"no\" and \"spend: 120\" set the conspicuous consumption and the purchases of the "
            "month. Quoted text (lines marked with \">\", or below \"On ... wrote:\") is not "
            "read.\n";
    return text;
}
