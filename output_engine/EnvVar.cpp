// EnvVar: the request's environment through the platform layer (see EnvVar.h).
#include "output_engine/EnvVar.h"

#include "platform/Paths.h"

namespace output_engine {

void GetEnvVar(const std::string& name, std::string& value) {
  value = platform::GetEnv(name);
  if (value.size() >= 100) value.clear();
}

}  // namespace output_engine
