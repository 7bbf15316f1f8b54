// The morvix command.
int main() { return 0; }
