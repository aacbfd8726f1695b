// Lantrel: turns a form definition and a file of records into an HTML fragment in the output
// file that the calling front end names. Started once per request; always exits with 0.
#include "output_engine/MainSequence.h"
#include "platform/ProgramStart.h"

int main(int argc, char** argv) {
  platform::ProgramStart();
  return output_engine::LantrelMain(argc, argv);
}
