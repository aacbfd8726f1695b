// A scratch installation for the settings tool: the sample copied, the programs installed
// beside SetupX.dat, the per-user store and its key in the scratch folder.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings/ProtectedValue.h"
#include "platform/settings/SettingsStore.h"
#include "settings_tool/ToolForm.h"
#include "support/TestSupport.h"

namespace tooltest {

// Each test builds one of these. Members are initialised in declaration order, so dir exists
// before root is made inside it and keyFile is derived from it. ctx and sealer are wired up in the
// constructor body, after all fields are set.
struct Installation {
  testsupport::ScratchDir dir{"tallowbrook"};
  std::string root = testsupport::MakeInstallation(dir);
  std::string keyFile = dir / "Values.key";
  std::vector<std::string> trace;
  settings_tool::ToolContext ctx;
  settings_tool::Sealer sealer;

  Installation() {
    // XDG_CONFIG_HOME points into the scratch folder, so the per-user store is made there rather
    // than in the real home. The final argument 1 makes setenv overwrite any value already set.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    testsupport::InstallPrograms(root);
    ctx.programFolder = root + "/Home/vk";
    ctx.form.sysRoot = root;
    ctx.form.bin = root + "/Home/vk";
    ctx.form.user = root + "/User";
    ctx.form.kanriPass = "pw-admin1";
    ctx.form.groupPass = "pw-group1";
    ctx.form.shinkiPass = "pw-invite1";
    ctx.form.generalPass = "pw-general1";
    ctx.form.memberPass = "pw-member1";
    // These lambdas capture this. A copy of an Installation would therefore still trace into, and
    // seal with, the original's members.
    ctx.trace = [this](const std::string& l) { trace.push_back(l); };
    // protect and unprotect both use keyFile, so a value sealed here opens only with this scratch
    // folder's key.
    sealer.protect = [this](const std::string& c, std::string& s, std::string& m) {
      return platform::ProtectValue(c, s, m, keyFile);
    };
    sealer.unprotect = [this](const std::string& s, std::string& c) {
      return platform::UnprotectValue(s, c, keyFile);
    };
    sealer.sealedForm = platform::HasProtectedForm;
  }
  std::string Read(const std::string& rel) const { return testsupport::ReadFile(root + "/" + rel); }
  void Write(const std::string& rel, const std::string& bytes) const {
    // The parent folder is everything before the last slash; for "a/b/c.dat" it is "a/b".
    testsupport::MakeDirs(root + "/" + rel.substr(0, rel.rfind('/')));
    testsupport::WriteFile(root + "/" + rel, bytes);
  }
  // No trace line holds one of the form's passwords.
  void ExpectNoPasswordTraced() const {
    // Every trace line is checked against each of the five form passwords. An empty password is
    // skipped, because find("") matches at position 0 of any line.
    for (const auto& l : trace)
      for (const auto* p : {&ctx.form.kanriPass, &ctx.form.groupPass, &ctx.form.shinkiPass,
                            &ctx.form.generalPass, &ctx.form.memberPass})
        if (!p->empty()) {
          EXPECT_EQ(l.find(*p), std::string::npos) << "a password reached the trace";
        }
  }
};

}  // namespace tooltest
