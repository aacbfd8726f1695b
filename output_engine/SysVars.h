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
// The values put in place are the values as they are, each kept apart as a value of its kind:
// a record's value (an item reference, a record variable, "$TITLE") is HTML that the tag filter
// has seen; a value from the caller, the environment or the settings ("$DIR", "$USER",
// "$SYSMAIL", ...) is plain text. The writer that puts the text into a page escapes each value
// once for the place it lands in (ValueLanding); any other text (a control's value, an address, a
// file name) carries the values as they are, and its writer escapes them once, where they land.
void HenkanLine(LantrelRun& run, const std::string& line, std::string& result);
void ConvSystemHensuu(LantrelRun& run, const std::string& text, const std::string& related,
                      std::string& result);
void ConvSystemTag(LantrelRun& run, const std::string& text, const std::string& related,
                   std::string& result);
// The caller passes an empty result; a non-empty one is continued.
void SystemHensuu(LantrelRun& run, const std::string& text, const std::string& related,
                  std::string& result);
void ParmHenkan(LantrelRun& run, const TArForm& table, const std::string& text,
                std::string& result);
void ParmhenkanAll(LantrelRun& run, const TArForm& table, const std::string& text,
                   std::string& result);
bool SplitLeadingDigits(const std::string& text, std::string& digits, std::string& rest);
bool ConvPercentVar(LantrelRun& run, const std::string& text, std::string& result);
void ReplacePercentVars(LantrelRun& run, const std::string& mark, const std::string& text,
                        std::string& result);
void ConvVkPath(LantrelRun& run, const std::string& text, std::string& result);
void SplitPercentVar(const std::string& text, std::string& result);
bool GetPercentKanren(LantrelRun& run, const TArForm& table, int count,
                      const std::string& reference, int& number, std::string& value);
void ConvSpaceToNBSP(LantrelRun& run, const std::string& text, std::string& result);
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

// The text as the substitutions made it, its values apart (a template text as it is), and the
// bytes of a filled text, kept for the later substitutions of the record.
foundation::FilledText FilledTextOf(const LantrelRun& run, const std::string& text);
std::string KeepFilled(LantrelRun& run, const foundation::FilledText& filled);
// A value from outside (an environment value, an argument) as plain text that no later
// substitution searches and no page takes as markup: while the record is written, or for the
// whole run (forRun).
std::string AsValue(LantrelRun& run, const std::string& value, bool forRun = false);
// The texts one after the other, the values that substitutions put into each still apart from
// the rest; Wrapped: open + text + close.
std::string Joined(LantrelRun& run, std::initializer_list<std::string> parts);
std::string Wrapped(LantrelRun& run, const std::string& open, const std::string& text,
                    const std::string& close);
// Appends bytes to a filled text as a piece of the kind of segment kind: template text, or a
// value of the same kind.
void AppendLike(foundation::FilledText& text, const foundation::FilledText::Segment& kind,
                std::string bytes);
// A record's value (HTML that the tag filter judges at the run's level) and a value of plain text.
foundation::PageValue RecordValue(const LantrelRun& run, std::string value);
// The whole text as data that no substitution searches: its template text becomes a record's
// value (HTML the tag filter has seen), the values keep their kinds.
std::string AsData(LantrelRun& run, const std::string& text);
// The text with change applied to each of its pieces, the values still apart from the rest.
std::string EachPiece(LantrelRun& run, const std::string& text,
                      std::string (*change)(const std::string&));
// The text with every from replaced by insert, which is the page's own text also where from
// stood in a value; contentOnly: only in the template text and in the values that land in
// element content (in an attribute a value keeps its bytes).
std::string ReplacedInPieces(LantrelRun& run, const std::string& text, const std::string& from,
                             const foundation::TemplateText& insert, bool contentOnly = false);
// The bytes [begin, end) of the text, the values in them still apart from the rest.
std::string Slice(LantrelRun& run, const std::string& text, size_t begin, size_t end);
// The text as an item's value shows it (the tag filter, the blanks off its ends), filtered piece
// by piece so that its values stay apart from its template text.
std::string FilteredPieces(LantrelRun& run, const std::string& text);
// Whether the text is a value of plain text alone (an argument, an environment value).
bool IsPlainValue(const LantrelRun& run, const std::string& text);
// The text with insert put at each of the byte offsets (in ascending order), the values that
// substitutions put into either still apart.
std::string InsertedAt(LantrelRun& run, const std::string& text, const std::vector<size_t>& offsets,
                       const std::string& insert);

// The "&n" argument reference of item i.
void SetParmVariable(LantrelRun& run, int i);
// The forbidden-tag level of the entry (first attribute-260 item, else 4).
// The front end's address (the caller's first argument) and the program's own query after it:
// the address a value of the link, kept apart for the substitutions that follow.
std::string FrontEndLink(LantrelRun& run, const std::string& query);
// Whether item i's value is the caller's argument that its "&n" named.
bool IsArgumentItem(const LantrelRun& run, int i);
// Item i's value as a page writes it whole (a page or record header or footer): the caller's
// argument as a text value, else the form's own markup.
foundation::FilledText ItemMarkup(const LantrelRun& run, int i);
// The same for a text that item i writes (its template copy): the argument when it is the one.
foundation::FilledText ItemMarkup(const LantrelRun& run, int i, const std::string& bytes);
int GetKinshiTagLevel(LantrelRun& run, int count, const TArForm& table);

// The item of the record variable a text names ("%name"), when the entry defines it.
bool ExtractVariable(LantrelRun& run, const std::string& text, int& itemNumber);

}  // namespace output_engine
