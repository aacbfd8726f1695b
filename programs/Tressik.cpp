// Tressik: sends one mail job of a member site (relay, invitation, password reminder,
// administrator notice, or a transfer to a mail list). Two or more arguments: a batch run without
// a window; fewer: the interactive window, loaded from its module beside the program.
#include "mail_sender/MailMain.h"
#include "platform/ProgramStart.h"

int main(int argc, char** argv) {
  platform::ProgramStart();
  if (argc - 1 < 2) return mail_sender::RunWindowMode(argc, argv);
  return mail_sender::RunBatch(argc, argv);
}
