// The explorer program.
#include "shell/explorer_main.h"

int main(int argc, char** argv) { return vema2explorer::explorerMain(argc, argv); }
