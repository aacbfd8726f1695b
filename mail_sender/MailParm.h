// MailParm: what Tressik gathers before it composes a mail: the parameter file, the body files of
// a transfer, the site's member register and operation options, and the member checks of the
// relay commands, which also work out the recipient.
// Passwords (given, stored, scrambled) never reach a trace line or a message.
#pragma once
#include <string>

#include "platform/TextFile.h"
#include <vector>

#include "mail_sender/TressikRun.h"

namespace mail_sender {

// <root>/User/<site>/Data/<file>; false when the site user cannot be one folder name.
bool SiteDataPath(const TressikRun& run, const std::string& site, const std::string& file,
                  std::string& path);

// Absent: no such file; Failed: the file is there and could not be read whole (held by its
// writer past the attempts, no permission, a failed read, no regular file). Unless Present,
// message names the file.
[[nodiscard]] platform::FileAnswer ReadParm(TressikRun& run, const std::string& path,
                                            std::string& message);
// The body file of a transfer (each line followed by CR LF), with the answers of ReadParm.
[[nodiscard]] platform::FileAnswer GetSoushinFile(TressikRun& run, const std::string& path,
                                                  std::string& message);
// The administrator's text beside the body file (its name with ".txt"); kanriRead tells whether
// it was read. Unless Present, message names the file.
[[nodiscard]] platform::FileAnswer GetKanrishaFile(TressikRun& run, const std::string& path,
                                                   std::string& message);
bool MemberInit(TressikRun& run, const std::string& site, std::string& message);
bool GetMeber(TressikRun& run, int slot, const std::string& value, int& row);
bool CheckDataBase(TressikRun& run, const std::string& command, std::string& recipient,
                   std::string& message);
bool TransMail(TressikRun& run, const std::string& command, const std::string& sender,
               const std::string& password, std::string& message, std::string& recipient);
bool CheckToritsugi(TressikRun& run, const std::string& sender, const std::string& receiver,
                    const std::string& senderValid, const std::string& receiverValid,
                    const std::string& receiverList, std::string& message);
bool Toiawase(TressikRun& run, const std::string& address, std::string& message);
// The site's operation options and mail settings (MbSite.dat). True when read or missing; false
// when transfer is switched off, and with "Cannot Read : <path>" when the file is there and
// cannot be read.
bool ReadMbSettei(TressikRun& run, const std::string& site, std::string& message);

std::string XorString(unsigned char key, const std::string& text);

// Case routines on Shift-JIS text: ASCII letters, and with dbcs also the full-width Latin ones.
size_t jCaseChar(std::string& text, size_t pos, bool upper, bool dbcs);
void jCaseString(std::string& text, bool dbcs);
std::string jLowerCase(const std::string& text);

// A plain mail address: printable ASCII without blanks and without any of <>()[],;:"\, exactly one
// "@" with something on both sides. Addresses from files and arguments go on the wire and into
// headers only in this form, so none can carry SMTP parameters, header text or a second address.
bool IsPlainMailAddress(const std::string& text);
// The addresses of a header text: comma-separated, blanks and TABs around each dropped.
std::vector<std::string> SplitAddresses(const std::string& text);
// A header's comma-separated addresses (blanks around each allowed): every one is plain. An empty
// text holds none and passes.
bool PlainAddressList(const std::string& text);
// One plain mail address that is not the path of an existing file (which would turn the mail
// into a mailing to a list).
bool IsOneMailAddress(const std::string& text);

}  // namespace mail_sender
