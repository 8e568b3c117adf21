#include "dialogue/dialogue.h"

int main(int argc, char** argv) { return quorvan::run_session(argc, argv); }
