// EnvVar: one variable of the request's environment, as the web server passes it to the
// program. Values are read through a buffer of 100 bytes: up to 99 characters come back whole,
// an unset variable and a value of 100 characters or more give the empty text.
#pragma once
#include <string>

namespace output_engine {

void GetEnvVar(const std::string& name, std::string& value);

}  // namespace output_engine
