// brenko-config: edits config.bin and the key from the command line.
int main() { return 0; }
