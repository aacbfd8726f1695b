// A Tressik relay with a copy to the sender, against the loopback SMTP server, with each of its
// file steps failing in turn from outside the process (SUITE_FAIL_AT). After every step:
// - no message reaches the server twice, and none but the relay's two;
// - each send log holds its old bytes, or its old bytes followed by this run's one complete
//   record line, and that record claims exactly the messages the server got;
// - a run that got a message out has its record in both logs of its kind, unless the trace names
//   the log that could not be written or read ("Cannot Write " or "Cannot Read : " and its path);
// - the answer agrees with the server: "OK(PGM)" only when the relay went out and both its logs
//   took its record, the error answer only when nothing did, the send log's failure ("Cannot
//   Write " or "Cannot Read : " and its path) when a log could not take the record, no answer
//   only with a trace line that says why;
// - nothing else of the installation changes.
// The walk is long under the sanitizers (a run per trace line), so its write steps are split
// into shards that run as tests of their own.
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MailTestSupport.h"

namespace {

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// How the relay says that a send log could not take its record: the log's write failed, or the
// log is there and could not be read to its end (its next number, or its content for the add).
const char* const kLogFailures[] = {"Cannot Write ", "Cannot Read : ", "(UpdateTextDB) Cannot Read : "};

// The send log (its name in the Data folder) that an answer says could not take the record, or
// "" when the answer says no such thing.
std::string FailedLog(const std::string& answer, const std::string& data) {
  for (const char* failure : kLogFailures) {
    const std::string head = std::string(failure) + data;
    if (answer.size() > head.size() + 2 && answer.compare(0, head.size(), head) == 0 &&
        answer.compare(answer.size() - 2, 2, "\r\n") == 0)
      return answer.substr(head.size(), answer.size() - 2 - head.size());
  }
  return std::string();
}

// Whether the trace says that the log at path could not take the record.
bool TracedAsFailed(const std::string& trace, const std::string& path) {
  for (const char* failure : kLogFailures)
    if (Holds(trace, std::string(failure) + path + "\r\n")) return true;
  return false;
}

std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(by, start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + by.size();
  }
}

struct Shard {
  const char* name;
  const char* kind;  // nullptr: every kind but write, one after the other
  int first, stride;
};

void PrintTo(const Shard& s, std::ostream* os) { *os << s.name; }

class TressikFaultWalk : public ::testing::TestWithParam<Shard> {
 protected:
  mailtest::SmtpTestServer server;
  testsupport::FaultWalk w;
  std::string result = w.root + "/tmp/result.sys", parm = w.root + "/tmp/parm.sys";
  std::string data = w.root + "/User/dm/Data/";
  // The history of successes holds a record of an earlier day; the other logs are missing.
  const std::string oldHistory =
      "0001\t12/01 09:00\t転送\t取次メールシステム\t前の件名\tsuzuki@example.jp \tadmin@localhost\t1\t0\r\n";

  void SetUp() override {
    ASSERT_GT(server.port(), 0);
    testsupport::InstallPrograms(w.root);
    const std::string setup = w.root + "/Home/vk/SetupX.dat";
    ASSERT_TRUE(testsupport::WriteFile(
        setup, testsupport::ReadFile(setup) + "SMTP_PORT\t" + std::to_string(server.port()) +
                   "\r\nSMTP_TIMEOUT\t20\r\n"));
    ASSERT_TRUE(testsupport::WriteFile(data + "Members.dat", mailtest::MembersFixture()));
    std::remove((data + "MbSite.dat").c_str());
    ASSERT_TRUE(testsupport::WriteFile(data + "S_Rireki.dat", oldHistory));
    ASSERT_TRUE(testsupport::WriteFile(parm, "5\tKEY1\r\n7\t件名\r\n8\t本文\r\n18\ton\r\n"));
    w.KeepAsPristine();
  }
};

TEST_P(TressikFaultWalk, EveryFailingStepKeepsLogsAnswerAndServerInAgreement) {
  const auto started = std::chrono::steady_clock::now();
  const std::string tressik = w.root + "/Home/vk/Tressik";
  const std::vector<std::string> args = {result, parm, "dm", "TRANS", "yamada", "pw1", "suzuki"};
  const std::string day = "S_" + mailtest::Today() + ".dat", errorDay = "E_" + mailtest::Today() + ".dat";
  // The send logs as paths below the root, with their content before the run.
  const std::vector<std::pair<std::string, std::string>> logs = {
      {day, ""}, {"S_Rireki.dat", oldHistory}, {errorDay, ""}, {"E_SendError.dat", ""}};
  std::vector<std::string> ignore = {"/tmp/result.sys"};
  for (const auto& l : logs) ignore.push_back("/User/dm/Data/" + l.first);

  const testsupport::Snapshot before = testsupport::TakeSnapshot(w.root);
  size_t mark = server.Messages().size();
  ASSERT_EQ(0, w.Run(tressik, args, "").exitCode);
  ASSERT_EQ("OK(PGM)\r\n", testsupport::ReadFile(result));
  ASSERT_EQ(2u, server.Messages().size() - mark);
  const testsupport::Snapshot after = testsupport::TakeSnapshot(w.root);

  auto step = [&](const std::string& at) {
    mark = server.Messages().size();
    testsupport::Snapshot now;
    testsupport::RunResult run = w.Step(tressik, args, at, before, after, ignore, now);
    const std::vector<mailtest::Received> all = server.Messages();
    std::vector<std::string> to;  // the envelope recipients of this run's messages
    for (size_t i = mark; i < all.size(); ++i) {
      std::vector<std::string> lines = all[i].EnvelopeLines();
      for (size_t k = 1; k < lines.size(); ++k) to.push_back(lines[k]);
    }
    const size_t got = all.size() - mark;
    const std::vector<std::string> relayThenCopy = {"suzuki@example.jp", "yamada@example.jp"};
    EXPECT_LE(got, 2u) << at;
    EXPECT_EQ(std::vector<std::string>(relayThenCopy.begin(),
                                       relayThenCopy.begin() + static_cast<long>(std::min<size_t>(got, 2))),
              to)
        << at;

    const std::string trace = testsupport::ReadFile(w.root + "/Log/Tressik.log");
    bool recorded[2] = {false, false};  // a record of this run in its day log, in its history
    for (size_t i = 0; i < logs.size(); ++i) {
      const std::string& name = logs[i].first;
      const std::string& old = logs[i].second;
      auto file = now.find("/User/dm/Data/" + name);
      if (file == now.end()) {
        EXPECT_EQ("", old) << at << ": " << name << " is gone";
        continue;
      }
      const std::string& bytes = file->second;
      if (bytes == old && !old.empty()) continue;
      std::vector<std::string> added = Split(bytes.substr(std::min(old.size(), bytes.size())), "\r\n");
      std::vector<std::string> f = Split(added[0], "\t");
      if (bytes.compare(0, old.size(), old) != 0 || added.size() != 2 || !added[1].empty() ||
          f.size() != 9) {
        ADD_FAILURE() << at << ": " << name << " is not its old lines and one whole record";
        continue;
      }
      // The record claims what the server got: never a message it did not get.
      EXPECT_EQ(std::to_string(got), f[7]) << at << ": " << name;
      const bool success = name[0] == 'S';
      EXPECT_EQ(success, got > 0) << at << ": " << name;
      recorded[i % 2] = true;
    }
    const std::string answer = testsupport::ReadFile(result);
    if (got > 0) {
      // Every message the server got is in both logs of its kind, or the trace says which log
      // could not be written.
      for (int k = 0; k < 2; ++k) {
        const std::string path = data + (k == 0 ? day : std::string("S_Rireki.dat"));
        const bool refused = TracedAsFailed(trace, path);
        EXPECT_TRUE(recorded[k] || refused) << at << ": sent, not in " << path << ", and no word of it";
        // A log said to be unwritten holds no record of the run.
        EXPECT_FALSE(recorded[k] && refused) << at << ": " << path << " written but said not to be";
      }
    }
    if (answer == "OK(PGM)\r\n") {
      EXPECT_GE(got, 1u) << at << ": OK without the relay on the server";
      EXPECT_TRUE(recorded[0] && recorded[1]) << at << ": OK without the record in both logs";
    } else if (answer == "ERROR（メール送信）\r\n" ||
               answer == "Cannot Read : " + w.root + "/Home/vk/SetupX.dat\r\n" ||
               answer == "Cannot Read : " + data + "Members.dat\r\n" ||
               answer == "Cannot Open : " + parm + "\r\n" ||
               answer == "Cannot Read : " + parm + "\r\n") {
      // The error answer: a settings file, member register or parameter file whose open, lock
      // or read fails is answered as unreadable; nothing went out either way. A failing step of
      // reading never makes the relay send without its settings (to the default port, where
      // nobody answers: an error of the sending).
      EXPECT_EQ(0u, got) << at;
      const bool readStep = at.rfind("open:", 0) == 0 || at.rfind("read:", 0) == 0 ||
                            at.rfind("stat:", 0) == 0;
      EXPECT_FALSE(readStep && answer == "ERROR（メール送信）\r\n") << at;
    } else if (!FailedLog(answer, data).empty()) {
      // A record that a send log could not take is answered with that failure, never as on
      // success: the trace names the same log, and it holds no record of the run.
      const std::string log = FailedLog(answer, data);
      EXPECT_TRUE(log == day || log == "S_Rireki.dat" || log == errorDay || log == "E_SendError.dat")
          << at << ": " << answer;
      EXPECT_TRUE(TracedAsFailed(trace, data + log)) << at << ": " << answer;
      if (log == day || log == "S_Rireki.dat") {
        EXPECT_FALSE(recorded[log == day ? 0 : 1]) << at << ": " << answer;
      }
    } else {
      EXPECT_EQ("", answer) << at;
      EXPECT_TRUE(Holds(trace, "Cannot Create " + result + "\r\n") ||
                  Holds(trace, "Cannot Write " + result + "\r\n"))
          << at << ": no answer and no word of it";
    }
    return run;
  };
  const Shard& s = GetParam();
  const int steps = s.kind ? testsupport::WalkFaultShard(step, s.kind, s.first, s.stride)
                           : testsupport::WalkFaults(step, {"sync", "rename", "lock", "mkdir", "open",
                                                            "read", "stat"});
  // A relay makes a few writes (its trace goes out in blocks): each shard of them walks one or
  // more; the other kinds together walk many.
  EXPECT_GT(steps, s.kind ? 0 : 5);
  std::printf("fault walk: %d failing steps of a relay (%s), %.1f s\n", steps, s.name,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

INSTANTIATE_TEST_SUITE_P(Shards, TressikFaultWalk,
                         ::testing::Values(Shard{"Write1", "write", 1, 5}, Shard{"Write2", "write", 2, 5},
                                           Shard{"Write3", "write", 3, 5}, Shard{"Write4", "write", 4, 5},
                                           Shard{"Write5", "write", 5, 5}, Shard{"Others", nullptr, 0, 0}),
                         [](const ::testing::TestParamInfo<Shard>& i) { return i.param.name; });

}  // namespace
