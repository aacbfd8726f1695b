// Ombrane: creates and maintains member sites; one command per run, answered in a result file.
#include "platform/ProgramStart.h"
#include "site_generator/OmbraneMain.h"

int main(int argc, char** argv) {
  platform::ProgramStart();
  return site_generator::OmbraneMain(argc, argv);
}
