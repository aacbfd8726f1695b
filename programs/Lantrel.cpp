// Lantrel: turns a form definition and a file of records into an HTML fragment in the output
// file that the calling front end names. Started once per request; exits with 0 (1 only when,
// started as root, it cannot take the powers of the installation's owner).
#include "output_engine/MainSequence.h"
#include "platform/ProgramStart.h"

int main(int argc, char** argv) {
  platform::ProgramStart();
  return output_engine::LantrelMain(argc, argv);
}
