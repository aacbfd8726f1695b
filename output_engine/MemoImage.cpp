// MemoImage: memo items and image items (see MemoImage.h).
// A memo's text passes the tag filter at the entry's forbidden-tag level before it is written.
// Image file names and alias lists that come from values are taken only as plain names of the
// site's folders; addresses written into src and href must be http, https, mailto, ftp or
// relative and have their quote and tag characters percent-encoded, and every other attribute
// value is escaped.
#include "output_engine/MemoImage.h"

#include "foundation/PageContext.h"

#include <cerrno>

#include "foundation/Format.h"
#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "output_engine/LinkWriter.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"
#include "platform/Ascii.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Built;
using foundation::FilledText;
using foundation::Format;
using foundation::PageValue;

namespace {

using platform::kCrLf;

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The extension of a name from its last ".", in lower case; empty when there is none.
std::string LowerExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : platform::FoldAsciiText(name.substr(dot));
}

// The attribute with the value as text in it, nothing for an empty value.
FilledText AttrText(const char* name, const std::string& value) {
  return value.empty() ? FilledText() : Built(Format(" %s=\"", name)) + PageValue::Text(value) + "\"";
}

}  // namespace

bool WriteMemo(LantrelRun& run, int index) {
  if (index < 1 || index > run.LastItem()) return false;
  const TArFormRow& item = run.arForm[index];
  std::string name;
  GetNameField(ChangeMotoNumber(run, index), run.curKey, "Memo", name);
  std::string cols;
  int width = 0;
  if (IsIntegerText(item[ColSize2], width)) {
    std::string widthText;
    FontSizeText(width, widthText);
    cols = Format("cols=\"%d\"", foundation::StrToIntDef(widthText, 0) * 100 / 150);
  }
  const std::string& code = item[ColAttr];
  const std::string wrap = code == "0"sv   ? "Wrap=\"off\""
                           : code == "1"sv ? "Wrap=\"soft\""
                           : code == "2"sv ? "Wrap=\"hard\""
                                         : "";
  std::string text = foundation::FilterTagsByLevel(run.KinshiTagLevel, item[FM_VALUE]);
  // The stored line-break mark becomes a break tag before tags are removed: the remover drops
  // control bytes, and turns a break tag into a line end.
  foundation::ReplaceAll("\x0C\x0B", "<BR>", text);
  const bool noTags = item[FM_HAICHI] == "NOTAG"sv;
  if (noTags) {
    // The text of the HTML, its tags removed, shows as that HTML's text reads: its references
    // stay references, every bracket and quote is one, so nothing in it can close the area.
    text = foundation::PlainText(foundation::Context::kText, foundation::TagDelete(text));
  }
  std::string open, close;
  if (item[FM_OPTION] != "#NOPRE"sv) {
    open = "<PRE>";
    close = "</PRE>";
    for (const char* br : {"<BR>", "<br>", "<Br>", "<bR>"}) text = foundation::ReplaceWithCR(br, text);
  }
  // The name, the rows and the text are values; the text, filtered above, is the area's text.
  FilledText area = Built(kCrLf + open) + "<TextArea name=\"" + PageValue::Text(name) + "\" ";
  if (!item[FM_LEN].empty()) area = area + "rows=\"" + PageValue::Text(item[FM_LEN]) + "\"";
  FilledText shown;
  if (noTags)
    shown.AppendBuilt(Built(text));  // escaped above
  else
    shown.AppendValue(PageValue::Html(text, run.KinshiTagLevel));
  AddLandedText(run, area + Built(" " + cols + " " + wrap) + ">" + shown + "</TextArea>" + Built(close));
  return true;
}

bool WriteImage(LantrelRun& run, int index) {
  if (index < 1 || index > run.LastItem()) return false;
  const TArFormRow& item = run.arForm[index];
  if (item[FM_HIDE] == "on"sv) return false;
  const std::string& value = item[FM_VALUE];
  const std::string& attr = item[ColAttr];
  const std::string& related = item[ColRelated];
  if (LowerExtension(value) == ".mp3"sv) {
    AddLandedText(run, Built(Format("<a href=\"/Usr/%s/Images/", run.siteUser.c_str())) +
                           PageValue::Address(EncodeHrefQuotes(value)) + "\">（ＭＰＥＧファイル）</a>");
    return true;
  }
  std::string source = value;
  if (IsAttr(attr, attr::RelatedAliasFile) && !GetAliasFile(run, index, source)) return false;
  if (value.empty()) {
    int k = 0;
    if (!IsIntegerText(related, k)) k = index;
    source = GetItemValue(run, run.arForm, k);
  } else if (!Holds(value, "/") && !Holds(value, ":")) {
    source = Format("/%s/%s/%s/%s", "Usr", run.siteUser.c_str(), "Images", source.c_str());
  }
  std::string shown = source, link, target;
  const bool linked = IsAttr(attr, attr::Link) || IsAttr(attr, attr::LinkToo);
  if (linked) {
    std::string anchorText = source;
    GetLinkLine(run, index, source, "", "", anchorText, link, target);
    // An in-page anchor or an address item answers with HTML, not with the source: the image
    // then shows its source without a link.
    if (link.empty() || anchorText.find('<') != std::string::npos) {
      anchorText = source;
      link.clear();
    }
    shown = anchorText;
    if (!Holds(source, ".")) {
      AddItemText(run, "&nbsp;");
      return false;
    }
  } else if (IsAttr(attr, attr::Variable)) {
    std::string extension = LowerExtension(value);
    if (Holds(related, "."))
      extension = related;
    else if (!related.empty())
      extension = "." + related;
    shown = Format("%s%s%s", item[FM_OPTION].c_str(), source.c_str(), extension.c_str());
  }
  // A source of another scheme (javascript:, data:) shows no picture, as one without a name.
  if (!Holds(shown, ".") || !foundation::IsSafeAddress(shown)) {
    AddItemText(run, "&nbsp;");
    return false;
  }
  FilledText image = "<Img src=\"" + PageValue::Address(EncodeHrefQuotes(shown)) + "\" " +
                     AttrText("width", item[FM_LEN]) + AttrText("height", item[ColSize2]) +
                     AttrText("alt", item[FM_OPTION]) + " Border=0>";
  const std::string linkWritten = platform::FoldAsciiText(item[FM_LINK]);
  if (IsAttr(attr, attr::Link) && (linkWritten == "http://"sv || linkWritten == "mailto:"sv)) {
    AddItemText(run, "&nbsp;");
    return false;
  }
  if (linked && !link.empty()) {
    // The link and its target as the link writer made them, their values apart.
    FilledText linkText = FilledTextOf(run, link);
    const FilledText targetText = related.empty() ? FilledTextOf(run, target) : AttrText("Target", related);
    if (Holds(link, "@")) {
      if (link.rfind("mailto:", 0) == 0) linkText = FilledTextOf(run, Slice(run, link, 7, link.size()));
      AddLandedText(run, "<a href=\"mailto:" + linkText + "\">" + image + "</a>");
    } else {
      AddLandedText(run, "<a href=\"" + linkText + "\"" + targetText + ">" + image + "</a>");
    }
    return true;
  }
  // An enlargement beside the picture (photo.jpg: photo_.jpg) makes the picture its link.
  std::string enlargement = value;
  foundation::ReplaceAll(".", "_.", enlargement);
  if (platform::IsPlainName(enlargement) &&
      platform::FileExists(run.ROOT + "/User/" + run.siteUser + "/Images/" + enlargement))
    image = Built(Format("<a href=\"/Usr/%s/Images/", run.siteUser.c_str())) +
            PageValue::Address(EncodeHrefQuotes(enlargement)) + "\" target=\"IMAGE\">" + image + "</a>";
  AddLandedText(run, image);
  return true;
}

bool GetAliasFile(LantrelRun& run, int index, std::string& fileName) {
  const std::string value = GetItemValue(run, run.arForm, index);
  const std::string& list = run.arForm[index][ColRelated];
  const std::string path = run.dataDir + "/" + list + ".dat";
  platform::TextFile file;
  switch (platform::IsPlainName(list) ? file.OpenRead(path) : platform::FileAnswer::Absent) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      run.log.LogOut("データファイルが見つかりません" + path);
      return true;
    case platform::FileAnswer::Failed:
      OutReadError(run, path, true);
      return false;
  }
  fileName.clear();
  const std::string foldedValue = platform::FoldAsciiText(value);
  std::string line;
  while (file.ReadLine(line)) {
    const std::string key = foundation::NextField(line, "\t");
    const std::string second = foundation::NextField(line, "\t");
    if (key == value || platform::FoldAsciiText(second) == foldedValue) {
      fileName = second;
      break;
    }
  }
  const bool read = !file.ReadFailed();
  file.Close();
  if (!read) {
    fileName.clear();
    OutReadError(run, path, true);
  }
  return read;
}

}  // namespace output_engine
