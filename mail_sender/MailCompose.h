// MailCompose: the body of each message by its command (header line, relay and invitation
// footers, the invitation's placeholders) and the ISO-2022-JP encoded words of the sender's
// display name and the subject, built byte by byte as the receivers' mail programs expect them:
// ESC $ B before two-byte characters, ESC ( J back to one-byte ones.
#pragma once
#include <string>

#include "mail_sender/TressikRun.h"

namespace mail_sender {

std::string ComposeBody(TressikRun& run);
std::string MakeFooter(TressikRun& run);
void AddFooterLine(TressikRun& run, const std::string& text);
bool GetReplaceShinki(TressikRun& run, std::string& text, std::string& message);
std::string UnescapeLtGt(const std::string& text);

std::string SjisToIso2022jp(const std::string& text);
unsigned SjisToJisChar(unsigned char lead, unsigned char trail);
unsigned HankanaToJis(const std::string& text, size_t& pos);
std::string Base64Encode(const std::string& bytes);
// "=?ISO-2022-JP?B?" + Base64 of the converted text + "?=".
std::string EncodedWord(const std::string& text);

}  // namespace mail_sender
