// The outbox emptied, and what the month sends: every player's letter once a month is played,
// and the reminders to the players whose orders have not come.
#pragma once

#include "mail/inbox.hpp"

namespace mail {

// Sends the outbox's messages, oldest first: each into outbox/sent/ once the server took it,
// into outbox/refused/ when it refused a recipient for good, kept for the next run otherwise.
void send_outbox(run_state& run);

// Queues the letters of the last month of history/months.txt to every player of the roster
// (non-player characters, beyond pcnum, get none), each once.
void queue_month_letters(run_state& run);

// Queues a reminder to each player whose letter for the month being played has not come, at
// most once per the settings' reminder period for that month.
void queue_reminders(run_state& run);

} // namespace mail
