// Ombrane: creates and maintains member sites; one command per run, answered in a result file.
#include "site_generator/OmbraneMain.h"

int main(int argc, char** argv) { return site_generator::OmbraneMain(argc, argv); }
