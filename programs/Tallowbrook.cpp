// Tallowbrook: the operator's settings window of the installation.
#include "settings_tool/window/FormSettei.h"

int main(int argc, char** argv) { return settings_tool::RunTallowbrook(argc, argv); }
