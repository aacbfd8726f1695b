// SysVars: the values of the system variables ("$NOW", "$USER", ...) and the routines that put
// values in place of placeholders: system variables, item references "$n", record variables
// "%name" and command-line references "&n". The item writers choose which routine a text gets.
// Each placeholder is cut where the exact (case-sensitive) search found it, so "$dd" is never
// taken for "$DD". "$RECKEY" alone yields the record's key, whatever the system key is.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

void GetPublicValue(LantrelRun& run, int number, std::string& value);
// Values put in place by the substitutions below can be asked to have their quotes as "&quot;"
// and "&#39;" (inHtml): then a value from a record that lands inside an attribute of HTML the
// writers built cannot end that attribute, and shown as text it reads the same.
void HenkanLine(LantrelRun& run, const std::string& line, std::string& result, bool inHtml = false);
void ConvSystemHensuu(LantrelRun& run, const std::string& text, const std::string& related,
                      std::string& result);
void ConvSystemTag(LantrelRun& run, const std::string& text, const std::string& related,
                   std::string& result);
// The caller passes an empty result; a non-empty one is continued.
void SystemHensuu(LantrelRun& run, const std::string& text, const std::string& related,
                  std::string& result);
void ParmHenkan(LantrelRun& run, const TArForm& table, const std::string& text,
                std::string& result, bool inHtml = false);
void ParmhenkanAll(LantrelRun& run, const TArForm& table, const std::string& text,
                   std::string& result, bool inHtml = false);
bool SplitLeadingDigits(const std::string& text, std::string& digits, std::string& rest);
bool ConvPercentVar(LantrelRun& run, const std::string& text, std::string& result);
bool ConvOneVar(LantrelRun& run, const std::string& text, std::string& result);
void ReplacePercentVars(LantrelRun& run, const std::string& mark, const std::string& text,
                        std::string& result);
void ConvVkPath(LantrelRun& run, const std::string& text, std::string& result);
void SplitPercentVar(const std::string& text, std::string& result);
bool GetPercentKanren(LantrelRun& run, const TArForm& table, int count,
                      const std::string& reference, int& number, std::string& value);
void ConvSpaceToNBSP(LantrelRun& run, const std::string& text, std::string& result);
void ConvForTerminal(const std::string& text, std::string& result);
void GetRefererDir(std::string& result);
bool IPPart(std::string& address);

// Replaces the first exact occurrence of name in text by value; false when there is none.
bool ReplaceFirst(const std::string& name, const std::string& value, std::string& text);

// The "&n" argument reference of item i.
void SetParmVariable(LantrelRun& run, int i);
// The forbidden-tag level of the entry (first attribute-260 item, else 4).
int GetKinshiTagLevel(LantrelRun& run, int count, const TArForm& table);

}  // namespace output_engine
