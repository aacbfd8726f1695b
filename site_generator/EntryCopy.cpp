#include "site_generator/EntryCopy.h"
#include "site_generator/SiteFields.h"

#include <exception>
#include <string_view>

#include "foundation/FilledText.h"
#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "site_generator/SiteTables.h"

namespace site_generator {
namespace {

using foundation::FilledText;
using foundation::PageValue;

// Field n (from 1) of a TAB-separated line, as FieldOf gives it from SplitFields: empty when
// the line has fewer fields. A look into the line, without copying its fields.
std::string_view FieldView(const std::string& line, size_t n) {
  size_t start = 0;
  for (size_t i = 1; i < n; ++i) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) return std::string_view();
    start = tab + 1;
  }
  const size_t tab = line.find('\t', start);
  return std::string_view(line).substr(start, tab == std::string::npos ? std::string::npos
                                                                        : tab - start);
}

// How the form engine reads the item line that a setting is put into. Every placeholder it
// replaces begins with "$" (system variables, item references), "%" (record variables) or "&"
// and a digit (argument references), in every item type's value, option and link alike; the
// definition's format has no way of its own to keep a text from being searched.
enum class Reading : unsigned char {
  kMarkup,  // a label's value, a page or record header or footer: written into the page as HTML
  kKept,    // a System item: read as a setting, never shown and never searched but for an
            // argument reference that makes the whole value
  kText,    // any other item (inputs, buttons, lists): a text the engine searches and escapes
};

Reading ReadingOf(const std::string& line) {
  const std::string_view type = FieldView(line, 2), attribute = FieldView(line, 7);
  if (attribute == "370" || attribute == "373" || attribute == "380" || attribute == "381")
    return Reading::kMarkup;
  if (type == "Label") return Reading::kMarkup;
  if (type == "System") return Reading::kKept;
  return Reading::kText;
}

// The character reference that a browser reads as c, for a character that begins a placeholder
// of the form engine; nullptr for any other character. An "&" needs one only before a digit
// (elsewhere it begins no placeholder, and a title's "&nbsp;" keeps its bytes).
const char* PlaceholderReference(const std::string& text, size_t at, bool dollarAndPercent) {
  const char c = text[at];
  if (dollarAndPercent && c == '$') return "&#36;";
  if (dollarAndPercent && c == '%') return "&#37;";
  if (c == '&' && at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9') return "&#38;";
  return nullptr;
}

// A setting as the bytes of a value that the form engine takes as text: each character that
// would begin a placeholder written as its character reference, so no substitution finds one;
// a setting without such a character keeps its bytes. A System item's value keeps its "$" and
// "%" (the engine never searches them there; the programs that read the setting get it as typed).
std::string Unsearchable(const std::string& value, bool dollarAndPercent = true) {
  std::string out;
  for (size_t i = 0, n; i < value.size(); i += n) {
    n = foundation::CharSize(value, i);
    const char* reference = n == 1 ? PlaceholderReference(value, i, dollarAndPercent) : nullptr;
    if (reference != nullptr) out += reference;
    else out.append(value, i, n);
  }
  return out;
}

// A setting or title as text in markup. A title may hold "&nbsp;" for a blank that does not
// break (the title item ends the title there): that entity stays, the rest are text values.
// A "$" or "%" stands as its character reference, which the browser shows as typed and in which
// the form engine finds no placeholder ("&" is written "&amp;" as text anyway).
FilledText TextFragment(const std::string& value) {
  static const foundation::TemplateText kBlank = "&nbsp;";
  FilledText text;
  std::string run;
  auto flush = [&]() {
    if (!run.empty()) text.AppendValue(PageValue::Text(std::move(run)));
    run.clear();
  };
  for (size_t i = 0, n; i < value.size(); i += n) {
    n = foundation::CharSize(value, i);
    if (value.compare(i, kBlank.size(), kBlank.Bytes()) == 0) {
      flush();
      text.AppendTemplate(kBlank);
      n = kBlank.size();
    } else if (n == 1 && (value[i] == '$' || value[i] == '%')) {
      flush();
      text.AppendBuilt(value[i] == '$' ? foundation::TemplateText("&#36;") : foundation::TemplateText("&#37;"));
    } else {
      run.append(value, i, n);
    }
  }
  flush();
  if (text.Empty()) text.AppendValue(PageValue::Text(""));
  return text;
}

// The same escaped for element content, for a record field that a page shows as HTML.
std::string AsText(const std::string& value) {
  std::vector<std::string> notes;
  return foundation::RenderPage(FilledText("<p>") + TextFragment(value), notes).substr(3);
}

// The line being copied: the model's text and the settings put into it. Markers are looked
// for, removed and replaced in the model's text only, so a setting or title that holds a marker
// ("$MAIL", "URL", "件") stands in the copy as it was put in.
class CopyLine {
 public:
  explicit CopyLine(const std::string& line)
      : text_(foundation::TemplateText::FromFile(line)), joined_(line) {}
  // The bytes of the line (kept between changes: the item tests read them again and again).
  // A Label line's settings are escaped where its markup puts them (notes says why a value was
  // left out or written as plain text).
  const std::string& Joined() const {
    if (stale_) {
      joined_ = typed_ ? foundation::RenderPage(text_, notes_) : text_.Join();
      stale_ = false;
    }
    return joined_;
  }
  const std::vector<std::string>& Notes() const { return notes_; }
  bool Holds(const char* mark) const { return text_.Holds(mark); }
  void Remove(const std::string& what) { Changed(text_.Rewrite(what, "")); }
  void Rewrite(const std::string& from, const std::string& to) {
    Changed(text_.Rewrite(from, foundation::Built(to)));
  }
  void Replace(const std::string& from, const std::string& value) {
    Changed(text_.Replace(from, foundation::Built(value)));
  }
  // A marker replaced by a setting or title: escaped as text where the line shows it as HTML.
  // In any line the form engine finds no placeholder in it.
  void ReplaceText(const std::string& from, const std::string& value) {
    if (!text_.Holds(from)) return;
    switch (ReadingOf(Joined())) {
      case Reading::kMarkup:
        typed_ = true;
        Changed(text_.Replace(from, TextFragment(value)));
        break;
      case Reading::kKept: Changed(text_.Replace(from, foundation::Built(Unsearchable(value, false)))); break;
      case Reading::kText: Changed(text_.Replace(from, foundation::Built(Unsearchable(value)))); break;
    }
  }
  // The line becomes its item number followed by a record built from settings.
  void Become(const std::string& number, const std::string& record) {
    text_ = FilledText(foundation::Built(number));
    text_.AppendBuilt(foundation::Built(record));
    typed_ = false;
    Changed(true);
  }
  // The line rewritten as a whole by a routine of its own (the thread number, the vote flag).
  template <typename Change>
  void Whole(Change change) {
    std::string line = Joined();
    change(line);
    text_ = FilledText(foundation::Built(line));
    typed_ = false;
    Changed(true);
  }

 private:
  void Changed(bool changed) { stale_ = stale_ || changed; }
  FilledText text_;
  bool typed_ = false;  // it holds settings as text values
  mutable std::string joined_;
  mutable bool stale_ = false;
  mutable std::vector<std::string> notes_;
};

// The first TAB field of a line: its item number as written.
std::string ItemNumberOf(const std::string& line) { return line.substr(0, line.find('\t')); }

// A System item of the attribute code: field 2 "System" and field 7 the code. Codes are matched
// as the item's code only, so a value such as "820px" on another line is left alone.
bool IsSystemItem(const std::string& line, const char* code) {
  if (line.find("System") == std::string::npos) return false;
  return FieldView(line, 2) == "System" && FieldView(line, 7) == code;
}

ItemRecord MakeRecord(const char* type, const std::string& f3, const std::string& f4,
                      const char* code, const std::string& f11 = "") {
  ItemRecord rec;
  ClearRecordFields(rec);
  rec[2] = type;
  rec[3] = f3;
  rec[4] = f4;
  rec[7] = code;
  rec[11] = f11;
  return rec;
}

std::string Joined(const ItemRecord& rec) {
  std::string text;
  JoinRecordFields(rec, text);
  return text;
}

// The System records prepared for one non-output file, in the order they are inserted.
struct Pending {
  const char* code;
  ItemRecord record;
  bool pending;
};

// The state of one copy: the settings it writes and the records still to place.
struct Copy {
  OmbraneRun& r;
  int kind;             // curbbsno
  int viewLevel, execLevel;
  std::string editorCode, groupName, groupKey;
  std::vector<Pending> records;
  int lastItem = 0;
  std::string lastBuiltType;  // type of the record built most recently in this file

  Pending* Find(const char* code) {
    for (Pending& p : records)
      if (std::string(p.code) == code) return &p;
    return nullptr;
  }
  std::string Setting(int col) const { return BBSKindSetting(r, kind, col); }
  // The line becomes its item number followed by a record built here.
  void Build(CopyLine& line, const ItemRecord& rec) {
    lastBuiltType = rec[2];
    line.Become(ItemNumberOf(line.Joined()), Joined(rec));
  }
  // A template line of the code takes the pending record of that code, keeping its number.
  void PlacePending(const char* code, CopyLine& line) {
    if (!IsSystemItem(line.Joined(), code)) return;
    Pending* p = Find(code);
    if (p == nullptr || !p->pending) return;
    line.Become(ItemNumberOf(line.Joined()), Joined(p->record));
    p->pending = false;
  }
};

void OutputLine(Copy& c, CopyLine& line) {
  OmbraneRun& r = c.r;
  if (line.Holds("%REMOTE") && line.Holds("341")) {
    std::string ip = c.Setting(9);
    if (ip == "1" || ip == "0") line.Remove("%REMOTE");
    else if (ip == "3") line.Remove("341");
  }
  // The colour stands in a colour attribute of the template's markup, which the model writes
  // without quotes: a blank in it must not start another attribute, and nothing in it may read
  // as a placeholder to the form engine.
  line.Replace("lightblue", Unsearchable(foundation::EscapeAttr(c.Setting(6), true)));
  if (c.kind == 5) {
    if (line.Holds("賛意投票") || line.Holds("賛否投票"))
      line.Whole([&](std::string& text) { ExchangeSanpi(r.ArSite[site_field::VoteSwitch], text); });
    if (line.Holds("<TREE>") && r.ArSite[site_field::EntryDuplication] != "on") line = CopyLine("");
  }
}

void InputLine(Copy& c, CopyLine& line, std::string& out) {
  OmbraneRun& r = c.r;
  auto& A = r.ArSite;
  line.Rewrite("Orvo", "Sennet");
  for (const char* marker : {"$TBTITLE", "$TBNAME", "$TBHEADER", "$TBFILE"}) line.Remove(marker);
  if (line.Holds("ラベル#"))
    for (int i = 0; i <= 10; ++i) line.Remove(foundation::Format("%s%2.2d", "ラベル#", i));

  const std::string model = line.Joined();
  if (model.rfind("GNUM", 0) == 0) {
    int number = c.lastItem;
    for (const Pending& p : c.records) {
      if (!p.pending) continue;
      out += foundation::Format("%3.3d", ++number) + Joined(p.record) + "\r\n";
    }
  } else {
    c.lastItem = foundation::StrToIntDef(ItemNumberOf(model), 0);
  }

  if (c.kind == 5) {
    if (line.Holds("Drevlin"))
      line.Whole([&](std::string& text) {
        ExchangeThreadNum(Unsearchable(A[site_field::ThreadNumber]), text);
      });
    if (line.Holds("賛意投票") || line.Holds("賛否投票"))
      line.Whole([&](std::string& text) { ExchangeSanpi(A[site_field::VoteSwitch], text); });
    if (!A[site_field::MultiBoardKey].empty()) {
      line.ReplaceText("NSN0001", A[site_field::MultiBoardKey]);
      line.ReplaceText("NS0001", A[site_field::MultiBoardKey]);
    }
  }
  line.Replace("$AREA", c.editorCode);
  line.ReplaceText("$FromName", r.glFromName);
  line.ReplaceText("$SYSMAIL", r.glFromName);
  line.ReplaceText("$Subject", r.curTitle);
  if (line.Holds("Submit") && line.Holds("JUMP")) {
    line.Remove("HTML");
    line.Remove("URL");
  }
  if (line.Holds("Submit") && line.Holds("Pellorn")) {
    line.Replace("$R-LEVEL", std::to_string(c.viewLevel));
    line.Replace("$W-LEVEL", std::to_string(c.execLevel));
  }
  if (IsSystemItem(line.Joined(), "810")) {
    Pending* p = c.Find("810");
    if (p != nullptr && p->pending) {
      line.Become(ItemNumberOf(line.Joined()), Joined(p->record));
      p->pending = false;
    } else {
      // The template's own group item: without a group key it names none.
      line.Remove("Ninshou");
      line.Replace("GROUP", c.groupName);
      line.Remove("URL");
      line.ReplaceText("IDNAME", c.groupKey);
    }
  }
  c.PlacePending("334", line);
  if (IsSystemItem(line.Joined(), "811")) {
    if (line.Joined().find(';') == std::string::npos) {
      c.PlacePending("811", line);
    } else if (line.Holds("Doc")) {
      line.Remove("Start.txt;");
      if (Pending* p = c.Find("811")) p->pending = false;
    }
  }

  line.Remove("ACOK");
  line.Remove("ACNG");
  line.ReplaceText("$BLACKLIST", r.glBlacklist);
  line.ReplaceText("$TOMAIL", r.glToMail);
  line.Remove("<SPAN>");
  line.ReplaceText("$GSIZE", A[site_field::BoardImageSize]);
  line.ReplaceText("$HEADER", r.curTitle);
  line.ReplaceText("$CLASS", A[site_field::NewMemberLevel]);
  line.ReplaceText("$SCLASS", A[site_field::FirstContentLevel + 4]);
  if (line.Holds("$MSGCLASS")) {
    bool direct = ChangeUserLevel(r, A[site_field::NewMemberLevel]) < r.curLevel;
    line.Replace("$MSGCLASS",
                 direct ? "新規メンバー登録完了...（ログイン）からお入りください"
                        : "メンバー新規申請完了。　メールが届きますのでご覧の上、正式登録をお願い致します");
  }
  if (line.Holds("$KRMAIL"))
    line.ReplaceText("$KRMAIL", A[site_field::MenuSwitch] == "1" ? A[site_field::AdminMail] : "");
  if (A[site_field::MemberPages] != "1") line.Remove("$MAIL");
  // The title items are written into the page as markup: the title stands in them as text.
  if (!r.curTitle.empty() && IsSystemItem(line.Joined(), "732"))
    c.Build(line, MakeRecord("System", "", "<Center>" + AsText(r.curTitle) + "</Center>", "732"));
  if (line.Holds("$BBS"))
    for (int i = 0; i < 6; ++i)
      line.ReplaceText(foundation::Format("$BBS%d", i + 1), A[site_field::FirstBoardName + 2 * i]);
  if (line.Holds("$CONT")) {
    constexpr int kContent[6] = {18, 19, 20, 21, 40, 41};
    for (int i = 0; i < 6; ++i) line.ReplaceText(foundation::Format("$CONT%d", i + 1), A[kContent[i]]);
  }
  if (!r.curTitle.empty() && IsSystemItem(line.Joined(), "220")) {
    size_t nbsp = foundation::jFind("&nbsp;", r.curTitle);
    std::string head = nbsp == std::string::npos ? r.curTitle : r.curTitle.substr(0, nbsp);
    c.Build(line, MakeRecord("System", "", AsText(head), "220"));
  }
  // The calendar's header colour and the list count are values that Lantrel escapes or reads
  // as a number; the table colour (391) goes into the table tag as written, so it is escaped
  // for that attribute here.
  if (c.kind >= 0 && IsSystemItem(line.Joined(), "221"))
    c.Build(line, MakeRecord("System", "", Unsearchable(c.Setting(6), false), "221"));
  if (c.kind >= 0 && IsSystemItem(line.Joined(), "391") && c.Setting(5) != "0")
    c.Build(line, MakeRecord("System", "", Unsearchable(foundation::EscapeAttr(c.Setting(5))), "391"));
  std::string count = c.Setting(7);
  if (IsSystemItem(line.Joined(), "820"))
    c.Build(line, MakeRecord("System", "", Unsearchable(count, false), "820"));
  if (c.kind >= 0 && c.lastBuiltType == "Label") line.ReplaceText("件", count);
  if (line.Holds("新しい順に"))
    c.Build(line, MakeRecord("Label", "",
                             foundation::Format("新しい順に、%s 件を表示します", AsText(count).c_str()),
                             ""));

  if (IsSystemItem(line.Joined(), "260")) c.PlacePending("260", line);
  if (IsSystemItem(line.Joined(), "812")) {
    Pending* p = c.Find("812");
    if (p != nullptr && p->pending) {
      std::string value = foundation::Format("%s/%d=VIEW;%d=EXEC", "NsLogin/2", c.viewLevel, c.execLevel);
      c.Build(line, MakeRecord("System", "", value, "812"));
      p->pending = false;
    }
  }
}

}  // namespace

void ClearRecordFields(ItemRecord& record) {
  for (int i = 1; i <= 18; ++i) record[i].clear();
}

void JoinRecordFields(const ItemRecord& record, std::string& line) {
  line.clear();
  for (int i = 1; i <= 18; ++i) {
    line += record[i];
    line += '\t';
  }
}

std::string BBSKindSetting(const OmbraneRun& r, int kind, int col) {
  if (kind < 0 || kind > 5 || col < 0 || col > 9) return std::string();
  int field = kBBSKindFields[kind][col];
  return field > 0 ? r.ArSite[field] : std::string();
}

void GetHTMLArea(const std::string& caption, std::string& code) {
  static constexpr struct {
    const char* caption;
    const char* code;
  } kAreas[] = {{"文字飾り", "EDITOR"},     {"画像のみ", "IMAGE"},   {"標準＆ソース", "SOURCE"},
                {"テーブル", "TABLE"},      {"フルスペック", "FULL"}, {"標準形式", "STANDARD"}};
  code = "NONE";
  for (const auto& a : kAreas)
    if (caption == a.caption) code = a.code;
}

void GetEditAreaParm(const OmbraneRun& r, int kind, std::string& code) {
  GetHTMLArea(kind >= 0 && kind <= 5 ? BBSKindSetting(r, kind, 0) : r.mbHTMLArea, code);
}

void ExchangeThreadNum(const std::string& threadNumber, std::string& line) {
  if (threadNumber.empty()) return;
  size_t pct = line.find('%');
  if (pct == std::string::npos) return;
  std::string rest = line.substr(pct + 1), word[3];
  for (std::string& w : word) {
    size_t blank = rest.find(' ');
    if (blank == std::string::npos) {
      w = rest;
      rest.clear();
    } else {
      w = rest.substr(0, blank);
      rest.erase(0, blank + 1);
    }
  }
  line = line.substr(0, pct + 1) + " " + word[1] + " " + threadNumber + " " + rest;
}

void ExchangeSanpi(const std::string& setting, std::string& line) {
  if (setting != "1") return;
  std::vector<std::string> f = SplitFields(line);
  std::string out;
  for (size_t n = 1; n <= 18; ++n) {
    out += n == 13 ? std::string("on") : FieldOf(f, n);
    out += '\t';
  }
  line = out;
}

bool ShiteiNinshouCGI(const OmbraneRun& r, const std::string& cgiName, std::string& groupKey) {
  groupKey.clear();
  for (const auto& entry : r.arNinshouCGI) {
    if (entry.first != cgiName) continue;
    groupKey = entry.second;
    return true;
  }
  return false;
}

bool FukuseiEntry(OmbraneRun& r, bool isOutput, const std::string& site, const std::string& entry,
                  const std::string& source, const std::string& ext, std::string groupKey,
                  std::string& message) {
  Copy c{r, r.curbbsno, r.curLevel, r.curExec, "", "", "", {}, 0, ""};
  if (entry == "NSLogin") c.viewLevel = c.execLevel = 9;
  r.Log("元:" + source);
  r.LogF("curTitle:%s curLevel:%d curExec:%d entry:%s", r.curTitle.c_str(),
         c.viewLevel, c.execLevel, entry.c_str());
  GetEditAreaParm(r, c.kind, c.editorCode);

  std::vector<std::string> lines;
  if (!ReadTextLines(r, source, lines)) {
    message = "■Cannot Read: " + foundation::EscapeHtml(source);
    if (ext == ".ext") r.Log(message);
    message.clear();
    return false;
  }
  std::string target = r.UserDir(site) + "/Entry/" + entry + ext;
  r.Log(" ==> " + target);
  if (!platform::IsPlainName(site) || !platform::IsPlainName(entry + ext)) {
    message = "Cannot Write :" + foundation::EscapeHtml(target);
    r.Log(message);
    return false;
  }

  std::string errorPage;
  if (!isOutput) {
    try {
      int index = r.sErrorHTML < 0 ? 0 : r.sErrorHTML;
      if (index < static_cast<int>(r.arErrorHTML.size())) errorPage = r.arErrorHTML[index];
      else r.LogF("▼ERROR arErrorHTML[%d]", index);
      r.Log("msghtml:" + errorPage);
      if (entry == r.glKanriMenu) groupKey = r.ArSite[site_field::AdminNickname];
      if (!groupKey.empty()) {
        c.groupName = "NsData";
        r.Log("●●グループ認証OK : " + groupKey);
      }
    } catch (const std::exception&) {
      r.Log("▼ERROR ");
    }
    c.groupKey = groupKey;
    if (!groupKey.empty())
      c.records.push_back({"810", MakeRecord("System", "NsData", c.kind == 4 ? "NinshouM" : "Ninshou", "810", groupKey), true});
    if (!errorPage.empty()) c.records.push_back({"334", MakeRecord("System", "", errorPage, "334"), true});
    std::string tagLevel = c.Setting(3);
    if (c.kind >= 0 && !tagLevel.empty())
      c.records.push_back({"260", MakeRecord("System", "", Unsearchable(tagLevel, false), "260"), true});
    c.records.push_back({"811", MakeRecord("System", "", "Start.txt", "811"), true});
    c.records.push_back({"812", MakeRecord("System", "", foundation::Format("%s/%d=OK", "NsLogin/2", c.execLevel), "812"), true});
  }

  std::string out;
  for (const std::string& model : lines) {
    CopyLine line(model);
    if (isOutput) OutputLine(c, line);
    else InputLine(c, line, out);
    out += line.Joined();
    out += "\r\n";
    for (const std::string& note : line.Notes()) r.Log(" (entry) " + note);
  }
  // The copy replaces the old definition as a whole: a failed write leaves the old one. Like the
  // pages, a definition is made again from its model, so it skips the flush to disk.
  if (!WriteGenerated(r, target, out)) {
    message = "Cannot Write :" + foundation::EscapeHtml(target);
    r.Log(message);
    return false;
  }
  r.Log(" end(FukuseiEntry)");
  return true;
}

bool CGIGen(OmbraneRun& r, const std::string& site, const std::string& entry,
            const std::string& outputEntry, const std::string& groupKey,
            const std::string& modelEntry, const std::string& modelOutputEntry,
            std::string& message) {
  r.LogF("★.CGIGen entry:%s outentry:%s shu:%s motoentry:%s motoO:%s", entry.c_str(),
         outputEntry.c_str(), groupKey.c_str(), modelEntry.c_str(),
         modelOutputEntry.c_str());
  r.LogF("curtitle:%s   curlevel:%d curExec:%d", r.curTitle.c_str(), r.curLevel, r.curExec);
  if (entry.find('.') != std::string::npos) return true;  // a page or an address: nothing to copy
  const std::string& model = modelEntry.empty() ? entry : modelEntry;
  const std::string& modelOut = modelOutputEntry.empty() ? outputEntry : modelOutputEntry;
  std::string modelDir = r.UserDir("dm") + "/Entry/";
  // One step: the model's Entry folder is asked for each definition of the entry.
  const platform::ListingStep step;
  for (int i = 0; i < 3; ++i) {
    std::string ext = arExt[i];
    std::string source = modelDir + model + ext;
    r.Log("元エントリ：" + source);
    if (!FukuseiEntry(r, false, site, entry, source, ext, groupKey, message) && i == 0) {
      r.LogF("arExt[%d]:%s", i, arExt[i]);
      return false;
    }
    if (modelOut.empty()) continue;
    source = modelDir + modelOut + ext;
    r.Log("出力エントリ：" + source);
    if (!FukuseiEntry(r, true, site, outputEntry, source, ext, groupKey, message) && i == 0) {
      message.clear();
      return false;
    }
  }
  return true;
}

bool MakeCGI(OmbraneRun& r, const std::string& site, std::string& message) {
  r.Log(".MakeCGI ");
  // One step: the model's Entry folder is asked for each entry's definitions, and the site's for
  // each copy, so each folder is read once for all of them.
  const platform::ListingStep step;
  for (const CGIRecord& cgi : r.arCGI) {
    if (cgi.entry.empty()) continue;
    std::string key;
    if (ShiteiNinshouCGI(r, cgi.name, key)) r.Log("認証指定有り : " + cgi.description + " " + key);
    if (!CGIGen(r, site, cgi.entry, cgi.outputEntry, key, "", "", message)) {
      r.Log(message);
      return false;
    }
  }
  return true;
}

bool CopyEntry(OmbraneRun& r, const std::string& name, std::string& message) {
  (void)message;  // a failed copy is not reported
  // One question, whether the site has the entry and else copying it: one read of its folder.
  const platform::ListingStep step;
  std::string target = r.UserDir(r.curUser) + "/Entry/" + name + ".ext";
  if (platform::FileExists(target)) return true;
  if (CopyRunFile(r, r.UserDir("dm") + "/Entry/" + name + ".ext", target, true))
    r.Log("コピー完了: " + target);
  return true;
}

bool CopyShashinEntry(OmbraneRun& r, std::string& message) {
  for (const char* name : {"Photo", "PhotoT", "PhotoK", "PhotoU", "PhotoMenu", "MenuPhoto", "Shashin"})
    CopyEntry(r, name, message);
  return true;
}

}  // namespace site_generator
