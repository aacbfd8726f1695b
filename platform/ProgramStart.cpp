/*
 * Sets each program's creation mask to 022 and makes it non-dumpable, then, when asked, takes the
 * installation owner's powers and reports a refusal on standard error.
 */
#include "platform/ProgramStart.h"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/Encoding.h"
#include "platform/Ownership.h"

namespace platform {

bool ProgramStart() {
  ::umask(022);
  // Only prctl's result decides the answer, since umask cannot fail.
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

bool EnterInstallation(const char* program, const std::string& root) {
  std::string message;
  if (TakeInstallationOwner(root, message)) return true;
  const std::string line = std::string(program) + ": " + Cp932ToUtf8("root では実行できません: " + message);
  std::fprintf(stderr, "%s\n", line.c_str());
  return false;
}

}  // namespace platform
