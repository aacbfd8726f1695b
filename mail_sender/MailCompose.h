// MailCompose: the body of each message by its command (header line, relay and invitation
// footers, the invitation's placeholders) and the ISO-2022-JP encoded words of the sender's
// display name and the subject, built byte by byte as the receivers' mail programs expect them:
// ESC $ B before two-byte characters, ESC ( J back to one-byte ones.
#pragma once
#include <string>
#include <vector>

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

// The text's characters all lie in JIS X 0208 and JIS X 0201, so ISO-2022-JP carries it. The rest
// of CP932 (NEC and IBM extensions such as ① ㈱ № 髙, the user area, bytes outside CP932) does
// not: readers garble such a text.
bool FitsJis(const std::string& text);

// The encoded words of a header text. A text that ISO-2022-JP carries gives ISO-2022-JP words,
// any other text UTF-8 words converted from CP932. A text that fits one word of at most 75
// characters gives that one word; a longer one is split at character boundaries into words of at
// most 75 characters (the first at most firstRoom), each ISO-2022-JP word complete on its own
// (back in the one-byte set before it ends).
std::vector<std::string> EncodedWords(const std::string& text, size_t firstRoom);
// The words folded for a header whose name and ": " take prefixLength characters: one word a
// line, continuation lines starting with a blank.
std::string HeaderWords(const std::string& text, size_t prefixLength);

}  // namespace mail_sender
