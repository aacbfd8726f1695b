// SysVars: the values of the system variables ("$NOW", "$USER", ...) and the routines that put
// values in place of placeholders: system variables, item references "$n", record variables
// "%name" and command-line references "&n". The item writers choose which routine a text gets.
// Each placeholder is cut where the exact (case-sensitive) search found it, so "$dd" is never
// taken for "$DD". "$RECKEY" alone yields the record's key, whatever the system key is.
// A value put into a text is never searched again for placeholders: the routines fill texts as
// FilledText, and the run keeps each text they made, with its values apart, while the record is
// written, so the next routine that gets the same text (the dispatcher's, then the writer's)
// looks only at its template text.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "output_engine/LantrelRun.h"

namespace output_engine {

void GetPublicValue(LantrelRun& run, int number, std::string& value);
// Where the text lands decides how the values put in place are written (inHtml). A text that
// lands in HTML (a label, an output item, a memo) gets each value escaped there: a record's value
// (an item reference, "$TITLE") with its quotes as "&quot;" and "&#39;", so it cannot end an
// attribute of the template around it; a value from the caller, the environment or the settings
// ("$DIR", "$USER", "$SYSMAIL", ...) with every special character as an entity. Any other text
// (a control's value, an address, a file name) carries the values as they are, and its writer
// escapes them once, where they land.
void HenkanLine(LantrelRun& run, const std::string& line, std::string& result, bool inHtml = false);
void ConvSystemHensuu(LantrelRun& run, const std::string& text, const std::string& related,
                      std::string& result, bool inHtml = false);
void ConvSystemTag(LantrelRun& run, const std::string& text, const std::string& related,
                   std::string& result, bool inHtml = false);
// The caller passes an empty result; a non-empty one is continued.
void SystemHensuu(LantrelRun& run, const std::string& text, const std::string& related,
                  std::string& result, bool inHtml = false);
void ParmHenkan(LantrelRun& run, const TArForm& table, const std::string& text,
                std::string& result, bool inHtml = false);
void ParmhenkanAll(LantrelRun& run, const TArForm& table, const std::string& text,
                   std::string& result, bool inHtml = false);
bool SplitLeadingDigits(const std::string& text, std::string& digits, std::string& rest);
// inHtml: the text is HTML of the form definition (a label's template); the record's value goes
// in with its quotes as entities, so it cannot end an attribute of the template.
bool ConvPercentVar(LantrelRun& run, const std::string& text, std::string& result,
                    bool inHtml = false);
bool ConvOneVar(LantrelRun& run, const std::string& text, std::string& result);
void ReplacePercentVars(LantrelRun& run, const std::string& mark, const std::string& text,
                        std::string& result, bool inHtml = false);
// inHtml as for ConvPercentVar: the record's values go into HTML with their quotes as entities.
void ConvVkPath(LantrelRun& run, const std::string& text, std::string& result,
                bool inHtml = false);
void SplitPercentVar(const std::string& text, std::string& result);
bool GetPercentKanren(LantrelRun& run, const TArForm& table, int count,
                      const std::string& reference, int& number, std::string& value);
void ConvSpaceToNBSP(LantrelRun& run, const std::string& text, std::string& result);
void ConvForTerminal(const std::string& text, std::string& result);
void GetRefererDir(std::string& result);
bool IPPart(std::string& address);

// While it lives, the definition texts of item i (its value, option and link templates, its
// related text and column 6) count as template text in every substitution, even where a value
// of another item made the same text; a value the item took from the command line stays a value.
class ItemTemplates {
 public:
  ItemTemplates(LantrelRun& run, int i);
  ~ItemTemplates();
  ItemTemplates(const ItemTemplates&) = delete;
  ItemTemplates& operator=(const ItemTemplates&) = delete;

 private:
  LantrelRun& run_;
  const TArFormRow* saved_;
};

// Appends bytes to a filled text as a value or as template text.
void AppendPart(foundation::FilledText& text, bool value, const std::string& bytes);
// The text as the substitutions made it, its values apart (a template text as it is), and the
// bytes of a filled text, kept for the later substitutions of the record.
foundation::FilledText FilledTextOf(const LantrelRun& run, const std::string& text);
std::string KeepFilled(LantrelRun& run, const foundation::FilledText& filled);
// A value from outside (an environment value, an argument) as a text that no later substitution
// searches: while the record is written, or for the whole run (forRun).
std::string AsValue(LantrelRun& run, const std::string& value, bool forRun = false);
// The texts one after the other, the values that substitutions put into each still apart from
// the rest; Wrapped: open + text + close.
std::string Joined(LantrelRun& run, std::initializer_list<std::string> parts);
std::string Wrapped(LantrelRun& run, const std::string& open, const std::string& text,
                    const std::string& close);
// The text with insert put at each of the byte offsets (in ascending order), the values that
// substitutions put into it still apart.
std::string InsertedAt(LantrelRun& run, const std::string& text, const std::vector<size_t>& offsets,
                       const std::string& insert);

// The text as a writer puts it into HTML: the quotes of the values that substitutions put into
// it as "&quot;" and "&#39;", so that none can end an attribute of the template around it; the
// template text as it is. The text itself, with its values unescaped, stays what a control or a
// hidden copy carries and escapes once.
std::string ValueQuotesAsEntities(LantrelRun& run, const std::string& text);

// The "&n" argument reference of item i.
void SetParmVariable(LantrelRun& run, int i);
// The forbidden-tag level of the entry (first attribute-260 item, else 4).
int GetKinshiTagLevel(LantrelRun& run, int count, const TArForm& table);

}  // namespace output_engine
