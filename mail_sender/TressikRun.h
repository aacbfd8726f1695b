// TressikRun: the state of one mail job of Tressik, owned by its main (or its window) and passed
// to every routine of the mail sender. It holds the job's settings and addresses (arSMTP), the
// member table, the counters of the sending step, the text-file slots and the trace log.
// The window reaches into the job only through the hooks at the end (status bar, exit timer).
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Format.h"
#include "foundation/LogCommon.h"
#include "foundation/pgCommon.h"
#include "platform/Process.h"
#include "platform/SmtpClient.h"
#include "platform/TextFile.h"

namespace mail_sender {

constexpr int kSmtpSlotCount = 21;  // arSMTP slots 0 to 20
constexpr int kMemberSlots = 12;    // member table slots 0 to 11

// The slots of a member table row that the job reads: slot 0 is the register's first field,
// slots 1 to 10 its fields 2 to 11.
enum MemberSlot {
  kMemberNumber = 0,
  kMemberNickname = 1,
  kMemberPassword = 2,  // plain or scrambled
  kMemberMail = 3,
  kMemberRelay = 9,     // "0" refuses relay mail
  kMemberRelayNote = 10,  // written to the log by the relay check only
  kMemberLastField = 10,
};
constexpr int kMbSiteFields = 41;   // fields of the site's operation options

// The slots of arSMTP that the job uses: the numbers of the lines of a transfer's parameter file,
// part of what the front ends write. 0, 11 to 13, 16, 19 and 20 are not used.
namespace smtp_slot {
inline constexpr int User = 1;          // SMTP user name; in transfer mode also the site user
inline constexpr int Bcc = 2;           // an address, or the path of a mail-list file
inline constexpr int Host = 3;          // SMTP host
inline constexpr int ListInUse = 4;     // the mail-list file the run sends to
inline constexpr int From = 5;          // sender address
inline constexpr int FromName = 6;      // sender display name
inline constexpr int Cc = 7;            // an address, or the path of a mail-list file
inline constexpr int To = 8;            // an address, or the path of a mail-list file
inline constexpr int Footer = 9;        // text appended after the body
inline constexpr int BodyFile = 10;     // path of the body file
inline constexpr int ReplyTo = 14;
inline constexpr int Subject = 15;
inline constexpr int Origin = 17;       // "ORG": the site's operation options are not read
inline constexpr int KeepSettings = 18; // "MailList": the parameter file's SMTP settings stay
}  // namespace smtp_slot

// The fields of arData, the first line of the site's operation options (MbSite.dat), that the
// job takes; field N counts the line's key as field 1.
namespace site_option {
inline constexpr int FrontEndHost = 12;  // also the host of the reply link
inline constexpr int MailSwitch = 17;    // "on" or "行う": the site's mail settings are taken
inline constexpr int SmtpHost = 18;
inline constexpr int SmtpUser = 19;
inline constexpr int From = 20;
inline constexpr int FromName = 21;
}  // namespace site_option
// Key of scrambled member passwords when the settings file names none (or cannot be read).
constexpr unsigned char kDefaultPasswordKey = 0x5A;

// Priorities of the window's list, in its order; Normal is the default.
constexpr const char* kPriorityNames[5] = {"Highest", "High", "Normal", "Low", "Lowest"};
constexpr int kPriorityNormal = 2;

// List position: the header that named the mail-list file.
enum class ListPosition { None = 0, To = 1, Cc = 2, Bcc = 3 };

// How one message went: sent, failed (counted NG, the run goes on), or refused by the server.
enum class SendOutcome { Sent, Failed, Refused };

struct TressikRun {
  // Arguments 1..n of the command line (index 0 holds the program path).
  std::vector<std::string> params;
  std::string Param(size_t n) const { return n < params.size() ? params[n] : std::string(); }
  size_t ParamCount() const { return params.empty() ? 0 : params.size() - 1; }

  std::string programFolder;  // where SetupX.dat is read
  std::string root;
  std::string siteUser;
  std::string glCommand;
  bool glOnline = false;

  std::array<std::string, kSmtpSlotCount> arSMTP;
  std::vector<std::string> arMailField;
  int ctMailField() const { return static_cast<int>(arMailField.size()); }
  int kyokafld = 0;
  int gamenLevel = 9;

  std::string glHonbun;
  std::string kanribuf;
  bool kanriRead = false;

  std::string host;     // host of the reply link
  std::string cgiHost;  // host of the front end (site's operation options)
  std::string smtpHost, smtpUser, smtpFrom;  // defaults from the settings file
  std::string cgiPath, sysUser, pgmEntry;    // logged only

  // Settings of our own (SetupX.dat keys, see ReadSystemSetup).
  int smtpPort = 25;
  long smtpTimeoutMs = 30000;
  unsigned char passwordKey = kDefaultPasswordKey;

  std::string senderLabel, receiverLabel;
  std::string replyKey;
  std::string copyToSender;       // "on": a relay mail also goes to the sender
  std::string senderOwnAddress;
  bool senderHasAddress = false;  // the relay footer offers the reply link only then
  std::string glPGM, glFooter;
  std::string footer;
  std::string recipients;  // every To of the run, each followed by one blank

  // Result file of relay mode.
  bool hasResultFile = false;
  std::string resultPath;
  platform::TextFile resultFile;

  // The transfer body file named by the program's own arguments: the only file a batch run
  // deletes at its end.
  std::string ownBodyFile;
  // The answer of a settings file that is there and could not be read: the job does not run.
  std::string setupUnread;

  // Member table: row n holds slots 0..11 of member number n; glMemCt the highest number read.
  std::vector<std::array<std::string, kMemberSlots>> members;
  int glMemCt = 0;

  // Site operation options, fields 1..41 (index 0 unused).
  std::array<std::string, kMbSiteFields + 1> arData;

  // Sending step.
  ListPosition listPosition = ListPosition::None;
  bool adminLine = false;  // the current mail-list line belongs to an administrator
  int okCount = 0, ngCount = 0;
  bool lastSendOk = false;
  unsigned messageSerial = 0;  // makes each Message-ID of the run its own
  long processId = platform::CurrentProcessId();  // the Message-ID's process part
  // The last body encoded for a message, its charset and its base64 lines: a list sends one
  // body to every member, so it is encoded once.
  std::string encodedFrom, encodedBody;
  bool encodedSjis = false;

  // Window choices (interactive runs only change them).
  int priority = kPriorityNormal;
  bool readReceipt = false;

  platform::SmtpSession smtp;   // one client for the run's messages
  foundation::TextSlots files;  // (not "slots": a word Qt reserves)
  foundation::TraceLog log;

  // Hooks of the window: the status bar and the exit timer (interval in ms, 0 stops it).
  std::function<void(const std::string&)> showStatus;
  std::function<void(int)> setExitTimer;

  // While set, trace lines are held here instead of written (a list line's traces wait until
  // its addresses are checked).
  std::vector<std::string>* heldLog = nullptr;
  // Why the last message did not go out (for the window's status line).
  std::string lastSendError;

  void Log(const std::string& text) {
    if (heldLog)
      heldLog->push_back(text);
    else
      log.LogOut(text);
  }
};

// A status text: a trace line, and the window's status line while the run is interactive.
inline void StatusOut(TressikRun& run, const std::string& text) {
  run.Log(text);
  if (run.glOnline && run.showStatus) run.showStatus(text);
}

// Trace lines and messages are built with the suite's Format.
using foundation::Format;

}  // namespace mail_sender
