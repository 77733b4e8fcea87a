// brenko-terminal: the headless program.
int main() { return 0; }
