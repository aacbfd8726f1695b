// Tressik: sends one mail job of a member site (relay, invitation, password reminder,
// administrator notice, or a transfer to a mail list). Two or more arguments: a batch run without
// a window; fewer: the interactive window.
#include "mail_sender/MailMain.h"
#include "mail_sender/window/FormMail.h"

int main(int argc, char** argv) {
  if (argc - 1 < 2) return mail_sender::RunInteractive(argc, argv);
  return mail_sender::RunBatch(argc, argv);
}
