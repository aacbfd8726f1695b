// SendLog: one record per run in two registers of the site: the day register (S_/E_yyyymmdd.dat)
// and the history (S_Rireki.dat / E_SendError.dat), success or failure by the run's flag.
// Drawing the record numbers and adding the records happen under one send-log lock, so two runs
// at the same moment both keep their records.
#pragma once
#include <string>

#include "mail_sender/TressikRun.h"

namespace mail_sender {

// False when an add failed; message is then the first failed add's message (a second failure is
// traced here), else the last add's.
bool MakeSoushinLog(TressikRun& run, bool success, int sent, int failed, std::string& message,
                    const std::string& site, const std::string& command);
std::string GetCommand(TressikRun& run, const std::string& command);

// The next record number of a numbered register: the highest number plus one (1 for a missing or
// empty register). With wanted above 0, found tells whether a record of that number exists.
bool GetNextNumber(TressikRun& run, const std::string& path, int wanted, int& number, bool& found);

}  // namespace mail_sender
