// MailParm: what Tressik gathers before it composes a mail: the parameter file, the body files of
// a transfer, the site's member register and operation options, and the member checks of the
// relay commands, which also work out the recipient.
// Passwords (given, stored, scrambled) never reach a trace line or a message.
#pragma once
#include <string>

#include "mail_sender/TressikRun.h"

namespace mail_sender {

// <root>/User/<site>/Data/<file>; false when the site user cannot be one folder name.
bool SiteDataPath(const TressikRun& run, const std::string& site, const std::string& file,
                  std::string& path);

bool ReadParm(TressikRun& run, const std::string& path, std::string& message);
bool GetSoushinFile(TressikRun& run, const std::string& path, std::string& message);
bool GetKanrishaFile(TressikRun& run, const std::string& path);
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
bool ReadMbSettei(TressikRun& run, const std::string& site, std::string& message);

std::string XorString(unsigned char key, const std::string& text);

// Case routines on Shift-JIS text: ASCII letters, and with dbcs also the full-width Latin ones.
size_t jCaseChar(std::string& text, size_t pos, bool upper, bool dbcs);
void jCaseString(std::string& text, bool dbcs);
std::string jLowerCase(const std::string& text);

// One plain mail address: an "@" inside, no list separator, blank, control byte or bracket, and
// not the path of an existing file (which would turn the mail into a mailing to a list).
bool IsOneMailAddress(const std::string& text);

}  // namespace mail_sender
