// MainSequence: Lantrel's spine. The main block runs RunOutput, which drives every step of a run
// in a fixed order (settings and log, the 18 arguments, the output file, the form definition,
// the data-file check, substitutions, entry text, the record list) and writes the message of a
// failing step into the output file; on success the page buffer goes out in one write.
// The exit code is 0 on every path.
#pragma once
#include <string>
#include <vector>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// The whole program: argv as the front end passes it. Always 0.
int LantrelMain(int argc, char** argv);
// The main block on a prepared run (args set): RunOutput, then the page buffer into slot 1.
void RunMainBlock(LantrelRun& run);

bool RunOutput(LantrelRun& run, std::string& message);
bool GetCommandParams(LantrelRun& run, std::string& siteUser, std::string& expandFolder,
                      std::string& formName, std::string& outFile, std::string& dataFile,
                      std::string& entryName, std::string& fileNoFilter, std::string& message);
bool OpenOutFile(LantrelRun& run, const std::string& fileName, std::string& message);
bool FindUsrItem(const LantrelRun& run, std::string& message);
bool ExistsTblValid(const LantrelRun& run, bool& flag);
void GetTarget(int count, const TArForm& table, std::string& result);
// The "&n" argument references of the items, up to and including an attribute-730 item whose
// value is "FNUM"; the items after it keep theirs.
void ReplaceArgumentReferences(LantrelRun& run);


}  // namespace output_engine
