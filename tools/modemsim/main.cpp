// modemsim: Hayes modems on pseudo-terminals joined by a simulated exchange.
int main() { return 0; }
