#include "platform/ProgramStart.h"

#include <sys/prctl.h>

namespace platform {

bool ProgramStart() { return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0; }

}  // namespace platform
