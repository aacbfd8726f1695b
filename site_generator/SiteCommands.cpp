#include "site_generator/SiteCommands.h"
#include "site_generator/SiteFields.h"

#include <cctype>
#include <set>

#include "foundation/FieldSplit.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "platform/Ascii.h"
#include "platform/Encoding.h"
#include "platform/HtmlParser.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "site_generator/MenuBuffer.h"
#include "site_generator/SiteSettei.h"
#include "site_generator/SiteTables.h"
#include "site_generator/StartPage.h"

namespace site_generator {
namespace {

// An address that a base tag may give: http, https or relative, its scheme read as a browser
// reads it.
bool IsHttpOrRelative(const std::string& address) {
  if (address.empty() || !foundation::IsSafeAddress(address)) return false;
  std::string scheme;
  for (char c : address) {
    if (static_cast<unsigned char>(c) <= 0x20) continue;
    if (c == '/' || c == '?' || c == '#') return true;
    if (c == ':') return scheme == "http" || scheme == "https";
    scheme += platform::FoldAscii(c);
  }
  return true;
}

// Parameter n of the caller's form, empty when the file had no such line.
std::string Parm(const OmbraneRun& r, size_t n) {
  return n < r.ArPrivate.size() ? r.ArPrivate[n] : std::string();
}

bool Holds(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// Content titles that a site gets when its model left them empty.
void ApplyTitleDefaults(OmbraneRun& r) {
  static constexpr struct {
    int field;
    const char* title;
  } kDefaults[] = {{41, "案件管理"}, {21, "日程調整"}, {19, "コラム"}, {18, "更新情報"}, {40, "行事予定"}};
  for (const auto& d : kDefaults)
    if (r.ArSite[d.field].empty()) r.ArSite[d.field] = d.title;
}

// The base tag of the settings, read as a browser reads it: one BASE tag and nothing else, whose
// attributes are an href of http, https or a relative address and a target that is a plain name
// ("_top"). Anything else would bring more than a base address into the site's pages.
bool IsSafeBaseTag(const std::string& tag) {
  const std::string utf8 = platform::ShiftJisToUtf8(tag);
  const std::vector<platform::HtmlPiece> pieces = platform::ParseHtml(utf8, "");
  int tags = 0;
  std::string attribute;
  std::set<std::string> seen;
  for (const platform::HtmlPiece& p : pieces) {
    switch (p.kind) {
      case platform::HtmlPiece::kTagName:
        if (p.element != "base" || p.tagBegin != 0 || p.tagEnd != utf8.size()) return false;
        ++tags;
        break;
      case platform::HtmlPiece::kAttrName:
        if ((p.attribute != "href" && p.attribute != "target") || !seen.insert(p.attribute).second)
          return false;
        break;
      case platform::HtmlPiece::kAttrValue:
        if (p.attribute == "target") {
          for (char c : p.value)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
        } else if (!IsHttpOrRelative(p.value)) {
          return false;
        }
        break;
      default: return false;  // text, a comment or an end tag besides the tag
    }
  }
  return tags == 1 && !seen.empty();
}

// Whether a template line holds a base tag, in any case of its letters.
bool HoldsBaseTag(const std::string& line) { return foundation::PosNoCase("<base", line) != 0; }
// Whether the line is a base tag alone, as a setting writes it.
bool IsBaseTagLine(const std::string& line) {
  const std::string tag = foundation::jTrim(line);
  return foundation::PosNoCase("<base", tag) == 1 && tag.find('<', 1) == std::string::npos;
}

// A setting written into the site's own template: the template is read again for every page,
// and its text is searched for placeholders and markers then. Where the setting would read as
// one (a "$" begins every placeholder; "class=" and "DATE_" begin the line markers), one
// character of it is written as a character reference, which a browser reads as the same text;
// a setting that holds none keeps its bytes.
std::string AsTemplateText(const std::string& text) {
  std::string out;
  for (size_t i = 0, n; i < text.size(); i += n) {
    n = foundation::CharSize(text, i);
    if (n == 1 && text[i] == '$') {
      out += "&#36;";
    } else if (text.compare(i, 6, "class=") == 0) {
      out += "class&#61;";
      n = 6;
    } else if (text.compare(i, 5, "DATE_") == 0) {
      out += "DATE&#95;";
      n = 5;
    } else {
      out.append(text, i, n);
    }
  }
  return out;
}

bool ReadCallerParms(OmbraneRun& r, const std::string& parameterFile, std::string& message) {
  std::string path;
  if (!platform::ResolveCallerPath(".", parameterFile, path)) {
    message = "Cannot Read :" + foundation::EscapeHtml(parameterFile);
    return false;
  }
  return ReadParmFile(r, path, message);
}

}  // namespace

bool SetStartPage(OmbraneRun& r, const std::string& modelSiteUser, std::string& message) {
  r.Log(".SetStartPage --------------------------- :" + modelSiteUser);
  const OmbraneRun::SiteRecord backup = r.ArSite;
  std::string model = modelSiteUser;
  if (model.empty()) {
    int n = ToNumber(r.ArSite[site_field::SiteType], 1);
    r.LogF("SiteType:%d", n);
    if (!ReadSampleSite(r, message)) return false;
    // A type the table does not hold names no model.
    if (n < 1 || n > r.siteTypeCount) return false;
    model = r.arSiteType[n].model;
    r.Log("モデルuser: " + model);
    if (!platform::IsPlainName(model)) return false;
    if (!KakuninList(r, "SetStartPage", model, "0001", message)) return false;
  } else {
    if (!platform::IsPlainName(model)) return false;
    if (!KakuninList(r, "CM_GEN", model, "0001", message)) return false;
    r.ArSite[site_field::SiteType] = model;
    r.Log("サイトタイプ:" + model);
  }
  for (int n = 0; n <= 13; ++n) {
    if (!modelSiteUser.empty() && n >= 6 && n <= 10) continue;
    r.ArSite[n] = backup[n];
  }
  ApplyTitleDefaults(r);
  return true;
}

bool CheckSiteType(OmbraneRun& r, const std::string& modelSiteUser, const std::string& siteKey,
                   std::string& message) {
  (void)siteKey;  // the record is the one of intext
  r.Log(".CheckSiteType : " + modelSiteUser);
  auto& A = r.ArSite;
  if (!KakuninList(r, "LIST", "dm", r.intext, message)) return false;
  const std::string prefix = A[site_field::UserPrefix], modelId = A[site_field::ModelSite];
  r.Log("サイトＩＤ:" + prefix);
  if (modelSiteUser.empty()) {
    int type = ToNumber(A[site_field::SiteType], 0);
    r.LogF("SiteType:%d", type);
    if (type == 0) {
      message = "サイトタイプの指定なし ";
      return false;
    }
  }
  if (!SetStartPage(r, modelSiteUser, message)) {
    message = "モデルサイト　該当なし: " + foundation::EscapeHtml(modelSiteUser);
    r.Log(message);
    return false;
  }
  A[site_field::TopMenuShown] = A[site_field::LeftMenuShown] = A[site_field::TitleStyle] = "1";
  if (A[site_field::NewMemberLevel].empty()) A[site_field::NewMemberLevel] = "9";
  if (A[site_field::MemberPages].empty()) A[site_field::MenuSwitch] = "1";
  if (A[site_field::FontSize].empty()) A[site_field::FontSize] = "100%";
  A[site_field::UserPrefix] = prefix;
  A[site_field::ModelSite] = modelId;
  r.Log("N_KEITOU:" + A[site_field::UserPrefix]);
  return SaveSetfile(r, "dm", r.intext, message);
}

bool SetMemberInfo(OmbraneRun& r, const std::string& siteKey, std::string& message) {
  r.Log(".SetMemberInfo : " + siteKey);
  if (!KakuninList(r, "CM_NOCHECK", "dm", r.intext, message)) return false;
  r.Log("end(SetMemberInfo)");
  return true;
}

bool SetStartControl(OmbraneRun& r, const std::string& parameterFile,
                     const std::string& colourPattern, std::string& message) {
  r.Log(".SetStartControl :" + colourPattern);
  if (!ReadCallerParms(r, parameterFile, message)) return false;
  if (!KakuninList(r, "CM_NOCHECK", "dm", r.intext, message)) return false;
  if (!SetStartDesign(r, colourPattern, message)) return true;
  return SaveSetfile(r, "dm", r.intext, message);
}

bool SetBBSInit(OmbraneRun& r, std::string& message) {
  r.Log(".SetBBSInit");
  if (!KakuninList(r, "CM_NOCHECK", "dm", r.intext, message)) return false;
  r.Log("サイトタイプ : " + r.ArSite[site_field::SiteType]);
  int keep = ToNumber(r.ArSite[site_field::BoardKeepSettings], 0);
  r.LogF("nm:%d", keep);
  if (keep == 1) return false;
  return SaveSetfile(r, "dm", r.intext, message);
}

bool CheckStartBBS(OmbraneRun& r, const std::string& parameterFile, std::string& message) {
  r.Log(".CheckStartBBS ");
  if (!ReadCallerParms(r, parameterFile, message)) return false;
  bool used = !Parm(r, 51).empty() || !Parm(r, 52).empty();
  message = used ? "当サイトのＢＢＳを使用" : "当サイトのＢＢＳは使用しない";
  r.Log(message);
  return used;
}

bool YobidashiNinshou(OmbraneRun& r, const std::string& siteKey, const std::string& clientAddress,
                      std::string& message) {
  r.Log(".YobidashiNinshou : " + clientAddress);
  if (!KakuninList(r, "CM_NOCHECK", r.sys_user, siteKey, message)) return false;
  r.Log("IP:" + r.ArSite[site_field::ClientAddress]);
  // A record that is not there, or an empty address, never matches.
  if (r.blKeyFound && !clientAddress.empty() &&
      clientAddress == r.ArSite[site_field::ClientAddress])
    return true;
  message = "端末属性アンマッチ(読込不可)";
  return false;
}

bool MemberShinki(OmbraneRun& r, const std::string& siteUser, const std::string& siteKey,
                  std::string& message) {
  (void)siteUser;
  r.Log(".MemberShinki : " + siteKey);
  if (!KakuninList(r, "CM_NOCHECK", r.sys_user, "0001", message)) return false;
  if (ChangeUserLevel(r, r.ArSite[site_field::NewMemberLevel]) < r.curLevel)
    message = "新規メンバー登録完了";
  else
    message = "メンバー新規申請完了。　メールが届きますのでご覧の上、正式登録をお願い致します";
  return true;
}

bool CopyMove(OmbraneRun& r, const std::string& siteUser, std::string keywords,
              std::string description, std::string baseTag) {
  r.Log(".CopyMove : " + keywords);
  if (!baseTag.empty() && baseTag.find('<') == std::string::npos) baseTag = "<" + baseTag + ">";
  r.Log("basetag:" + baseTag);
  if (!baseTag.empty() && !IsSafeBaseTag(baseTag)) {
    r.Log("basetag refused (one <base> of an http, https or relative href and a target only)");
    baseTag.clear();
  }
  baseTag = AsTemplateText(baseTag);
  std::string target = r.UserDir(siteUser) + "/HTML/StartO.htm";
  r.Log("FnameU:" + target);
  std::string source = r.UserDir("dm") + "/HTML/StartO.htm";
  if (platform::FileExists(target)) {
    r.Log("Exists.....: " + target);
    std::string copy = target + ".tmp";
    if (CopyRunFile(r, target, copy, false)) source = copy;
  }
  r.Log("Copy元:" + source);
  std::vector<std::string> lines;
  if (!ReadTextLines(r, source, lines)) {
    r.Log(" ERROR : " + source);
    r.Log(" ERROR : " + target);
    return false;
  }
  r.Log(" => " + target);
  for (std::string& line : lines) {
    std::string old = line;
    if (!keywords.empty() && Holds(line, "name=keywords")) {
      line = AsTemplateText(Fragment(r, "<META content=\"" + foundation::PageValue::Text(keywords) + "\" name=keywords>"));
      keywords.clear();
    } else if (!description.empty() && Holds(line, "name=description")) {
      line = AsTemplateText(
          Fragment(r, "<META content=\"" + foundation::PageValue::Text(description) + "\" name=description>"));
      description.clear();
    } else if (!baseTag.empty() && (HoldsBaseTag(line) || Holds(line, "<BODY"))) {
      line = HoldsBaseTag(line) ? baseTag : line + "\r\n" + baseTag;
      baseTag.clear();
    } else if (IsBaseTagLine(line) && !IsSafeBaseTag(foundation::jTrim(line))) {
      // A base tag line that an earlier setting left and that would not be taken now goes.
      r.Log(" basetag dropped: " + old);
      line.clear();
    } else {
      continue;
    }
    r.Log(" FOUND: " + old);
    r.Log(" => " + line);
  }
  if (!WriteRegister(r, target, JoinCrlf(lines))) {
    r.Log(" ERROR : " + target);
    return false;
  }
  return true;
}

bool UpdateSiteInfo(OmbraneRun& r, const std::string& siteUser, std::string& message) {
  r.Log(".UpdateSiteInfo");
  if (!KakuninList(r, "CM_NOCHECK", siteUser, "0001", message)) return false;
  auto& A = r.ArSite;
  CopyMove(r, siteUser, A[site_field::MetaKeywords], A[site_field::MetaDescription],
           A[site_field::BaseTag]);
  return MakeStartPage(r, siteUser, message);
}

bool GeneralMakeStartPage(OmbraneRun& r, const std::string& siteUser, std::string& message) {
  r.Log(".GeneralMakeStartPage : " + siteUser);
  if (!KakuninList(r, "CM_NOCHECK", siteUser, "0001", message)) return false;
  if (!ReadErrorHTML(r, message)) return false;
  return MakeStartPage(r, siteUser, message);
}

bool AboutSiteInfo(OmbraneRun& r, const std::string& siteUser, const std::string& parameterFile,
                   const std::string& siteKey, std::string& message) {
  r.Log(".AboutSiteInfo : " + siteKey);
  std::string parmMessage;
  if (siteKey != "0001" || !ReadCallerParms(r, parameterFile, parmMessage)) return true;
  std::string description = foundation::RegisterField(Parm(r, 3));
  r.Log("naiyou:" + FixedField(description, 30));
  std::string loadMessage;
  if (!KakuninList(r, "CM_NOCHECK", siteUser, "0001", loadMessage)) return true;
  r.ArSite[site_field::AboutText] = description;
  r.Log("SiteInfo:" + description);
  r.curLevel = 9;
  std::string pageMessage;
  if (!FukuseiSozai(r, 9, "dm", siteUser, r.ArSite[site_field::PageTitle], "HTML", r.arHTML[9],
                    pageMessage)) {
    r.Log(pageMessage);
    return true;
  }
  return SaveSetfile(r, siteUser, "0001", message);
}

bool ModelSiteCopy(OmbraneRun& r, const std::string& siteUser, std::string& message) {
  r.Log(".ModelSiteCopy:" + siteUser);
  std::string source = r.DataPath(siteUser, "MkSite.dat");
  std::string target = r.DataPath("dm", siteUser + ".dat");
  r.Log(source);
  r.Log(target);
  std::string bytes;
  // The copy holds the site's passwords (fields 12 and 23) under a name of its own.
  if (!ReadRunFile(r, source, bytes) || !WriteSecretRegister(r, target, bytes)) return false;
  message = "コピー完了: " + foundation::EscapeHtml(siteUser);
  return true;
}

}  // namespace site_generator
