// The check of every named regiment, rank, club, mistress, post and title.
#pragma once

// Returns the number of failed checks over all characters (reader problems included).
int parse_dat();
