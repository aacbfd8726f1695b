// The window as a module: Tressik loads it only for an interactive run, so relay and transfer
// runs start without the window toolkit.
#include "mail_sender/window/FormMail.h"

extern "C" __attribute__((visibility("default"))) int TressikWindowMain(int argc, char** argv) {
  return mail_sender::RunInteractive(argc, argv);
}
