#include "app/startup.h"

int main(int argc, char **argv) { return tess::runApplication(argc, argv); }
