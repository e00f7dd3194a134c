// placeholder: the monthly items are built by their own issue
#include "accounts/monthly.hpp"

void init_proc() {}
void do_supp(int&, int&, int) {}
void do_rank(int&, int&, int) {}
void do_club(int&, int&, int) {}
void do_mpost(int&, int&, int) {}
void do_cpost(int&, int&, int) {}
void do_mid(int&, int) {}
void do_horse(int&, int) {}
void do_title(int&, int) {}
