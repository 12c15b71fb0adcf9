// The headless relay server. Until the relay lands it only starts and exits.
int main() { return 0; }
