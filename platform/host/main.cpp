// Placeholder until the host platform lands.
int main() { return 0; }
