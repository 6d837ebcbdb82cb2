// The owner of the tests' shared precompiled header: a program of its own so
// that the header is built with the flags of the test programs.
int main() { return 0; }
