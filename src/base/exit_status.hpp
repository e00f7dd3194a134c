// The exit statuses of the programs: of a stopped run of turn, of turn-check, turn-undo,
// turn-cast, turn-report, turn-month, turn-orders and turn-mail.
#pragma once

constexpr int exit_control = -2; // control file missing, bad month, year or count
constexpr int exit_missing_file =
    -10;                            // ladies or character file missing, results sheet not creatable
constexpr int exit_week = -11;      // an illegal action code or regiment met in the week loop
constexpr int exit_summary = -99;   // summary list not creatable
constexpr int exit_update_file = 1; // a character file or its update not openable
constexpr int exit_stop = -1;       // every other stop

constexpr int exit_ok = 0; // a month played, a folder without errors, or --help and --version

// turn-check
constexpr int exit_check_errors = 1;   // errors found (or warnings, with --strict)
constexpr int exit_check_argument = 2; // an argument that is no character file name

// turn-undo
constexpr int exit_undo_refused = 1;  // nothing taken back, or an undo cut short not finished
constexpr int exit_undo_argument = 2; // an argument that is no option of turn-undo

// turn-cast
constexpr int exit_cast_refused = 1;  // the cast is not changed (or a change not taken back)
constexpr int exit_cast_argument = 2; // no command of turn-cast, or its arguments wrong

// turn-report
constexpr int exit_report_failed = 1;   // a letter or the campaign page could not be made
constexpr int exit_report_argument = 2; // more than one argument, or one that is no month

// turn-month
constexpr int exit_month_refused = 1;  // CTRL.TQF not moved on
constexpr int exit_month_argument = 2; // an argument that is no option of turn-month

// turn-orders
constexpr int exit_orders_written = 0; // written; the check finds no error
constexpr int exit_orders_wrong = 1;   // written; the check finds errors or cannot judge his file
constexpr int exit_orders_refused = 2; // refused: nothing was changed
constexpr int exit_orders_reply_lost = 3; // written, but the reply file could not be written

// turn-mail
constexpr int exit_mail_done = 0; // everything done
constexpr int exit_mail_partly =
    1; // done, but something waits or failed (standard error says what)
constexpr int exit_mail_refused = 2; // refused: nothing was changed

// Any program: the crash a test injects at a counted call of the file layer, told apart from
// every status a run ends with.
constexpr int exit_injected_crash = 86;
