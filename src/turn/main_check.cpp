// placeholder: turn-check is built by its own issue
int main() { return 0; }
