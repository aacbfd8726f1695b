// Tallowbrook: the operator's settings window of the installation.
#include "platform/ProgramStart.h"
#include "settings_tool/window/FormSettei.h"

int main(int argc, char** argv) {
  platform::ProgramStart();
  return settings_tool::RunTallowbrook(argc, argv);
}
