// The baseline of the start-up figure: a C++ program that does nothing.
int main() { return 0; }
