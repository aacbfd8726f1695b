// Quenlo: appends one member-login record to a site's login log.
// Usage: Quenlo <result file> <parameter file> <site user>
#include <string>
#include <vector>

#include "login_log/LoginLog.h"
#include "platform/ProgramStart.h"

int main(int argc, char** argv) {
  platform::ProgramStart();
  return login_log::QuenloMain(std::vector<std::string>(argv + 1, argv + argc));
}
