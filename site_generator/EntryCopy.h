// EntryCopy: entry definitions of a site copied from the model site, for every CGI of the
// CGI list and for the photo entries.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool MakeCGI(OmbraneRun& r, const std::string& site, std::string& message);
bool CopyEntry(OmbraneRun& r, const std::string& name, std::string& message);
bool CopyShashinEntry(OmbraneRun& r, std::string& message);

}  // namespace site_generator
