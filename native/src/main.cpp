#include "app.h"

int main(int argc, char** argv) { return orlimo::run(argc, argv); }
