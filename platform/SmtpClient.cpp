#include "platform/SmtpClient.h"

#include "platform/Ascii.h"

#include <curl/curl.h>
#include <malloc.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/Clock.h"

namespace platform {
namespace {

struct Reader {
  const std::string* data;
  size_t pos = 0;
};

size_t ReadChunk(char* buffer, size_t size, size_t count, void* user) {
  Reader* r = static_cast<Reader*>(user);
  size_t room = size * count;
  size_t n = std::min(room, r->data->size() - r->pos);
  std::memcpy(buffer, r->data->data() + r->pos, n);
  r->pos += n;
  return n;
}

// libcurl wants its global set-up once per process before the first handle.
void GlobalInit() {
  static bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

std::string Lower(std::string s) { return FoldAsciiText(std::move(s)); }

// The name the client gives in its EHLO, as a URL path: libcurl takes the path's text when there
// is one and otherwise asks the system for the machine's name before every message. This is
// the name it would find (the host name up to its first dot, "localhost" when there is none to
// be had), asked for once and percent-encoded, since libcurl decodes the path.
std::string EhloPath() {
  char name[1025] = {0};
  std::string text = ::gethostname(name, sizeof name) == 0
                         ? std::string(name, ::strnlen(name, sizeof name - 1))
                         : "localhost";
  text = text.substr(0, text.find('.'));
  static const char kHex[] = "0123456789ABCDEF";
  std::string path;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const char folded = FoldAscii(ch);
    if ((c >= '0' && c <= '9') || (folded >= 'a' && folded <= 'z') || c == '-' || c == '_' ||
        c == '~') {
      path += ch;
    } else {
      path += '%';
      path += kHex[c >> 4];
      path += kHex[c & 15];
    }
  }
  return path.empty() ? path : "/" + path;
}

}  // namespace

static_assert(CURL_ERROR_SIZE <= 256, "the session's error buffer holds libcurl's messages");

SmtpSession::SmtpSession() {
  GlobalInit();
  handle_ = curl_easy_init();
  ehloPath_ = EhloPath();
  // Each transfer takes its buffers anew and gives them back at its end; the memory stays with
  // the process instead of being returned to the system and cleared again for every message.
  // That holds for the transfer's upload scratch block too (twice the 64 KB upload buffer), which
  // would otherwise be mapped and unmapped for each message: with the trim threshold fixed, the
  // mapping threshold no longer rises by itself.
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

SmtpSession::~SmtpSession() {
  if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

SmtpOutcome SmtpSession::Send(const SmtpEnvelope& envelope, const std::string& message,
                              const SmtpTimeouts& timeouts, std::string& errorText) {
  errorText.clear();
  CURL* curl = static_cast<CURL*>(handle_);
  if (!curl) {
    errorText = "SMTP client unavailable";
    return SmtpOutcome::NotConnected;
  }
  std::string url = "smtp://" + envelope.host + ":" + std::to_string(envelope.port) + ehloPath_;
  std::string from = "<" + envelope.mailFrom + ">";
  curl_slist* rcpt = nullptr;
  std::vector<std::string> seen;
  for (const std::string& a : envelope.recipients) {
    if (a.empty()) continue;
    std::string folded = Lower(a);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
    seen.push_back(folded);
    rcpt = curl_slist_append(rcpt, ("<" + a + ">").c_str());
  }
  Reader reader{&message};
  char* curlError = error_;
  curlError[0] = '\0';
  long readSeconds = std::max(1L, (timeouts.readMs + 999) / 1000);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadChunk);
  curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
  // A reply that does not come within the read timeout ends the exchange, and so does a
  // transfer that stalls for as long.
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, readSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, readSeconds);
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
  // One connection per message: the handle is kept for the run, its connection is not.
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);

  CURLcode rc = rcpt ? curl_easy_perform(curl) : CURLE_LOGIN_DENIED;
  long reply = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
  SmtpOutcome outcome;
  if (rc == CURLE_OK) {
    outcome = SmtpOutcome::Sent;
  } else if (!rcpt) {
    errorText = "no recipient";
    outcome = SmtpOutcome::Refused;
  } else if (reply >= 400) {
    outcome = SmtpOutcome::Refused;
  } else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST) {
    outcome = SmtpOutcome::NotConnected;
  } else if (rc == CURLE_OPERATION_TIMEDOUT) {
    outcome = SmtpOutcome::TimedOut;
  } else {
    outcome = SmtpOutcome::Refused;
  }
  if (outcome != SmtpOutcome::Sent && errorText.empty())
    errorText = curlError[0] ? curlError : curl_easy_strerror(rc);
  // The list goes; the handle must not point at it any more.
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
  curl_slist_free_all(rcpt);
  return outcome;
}

std::string MailDateNow() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t t = NowEpoch();
  std::tm tm{};
  localtime_r(&t, &tm);
  long off = tm.tm_gmtoff / 60;
  char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec, sign, off / 60, off % 60);
  return buf;
}

}  // namespace platform
