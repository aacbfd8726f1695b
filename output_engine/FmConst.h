// FmConst: the vocabulary of the form engine (item types, attribute codes, commands, system
// variables, HTML words) as fixed tables, and the types of the item table and of the sum table.
// Only a few tables are looked up by code; the others name the codes that form definitions use.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace output_engine {

// One row of the item table: 20 text columns; row 0 is never an item.
using TArFormRow = std::array<std::string, 20>;
using TArForm = std::vector<TArFormRow>;
// Running totals per item; -1 means the item is not summed. Wide, so that a page of large
// amounts cannot overflow its total.
using TArSum = std::vector<long long>;

// Named columns of an item row.
constexpr int FM_REQ = 0;
constexpr int FM_TYPE = 2;
constexpr int FM_OPTION = 3;
constexpr int FM_VALUE = 4;
constexpr int FM_LEN = 5;
constexpr int FM_HAICHI = 10;
constexpr int FM_LINK = 12;
constexpr int FM_HIDE = 13;
constexpr int FM_CONT = 14;
constexpr int FM_NUMBER = 17;
constexpr int FM_COOKIE = 17;  // the text-input writer's name for the same column
// Columns without a name of their own in the definitions' vocabulary.
constexpr int ColItemNo = 1;     // "%3.3d" item number; later the link template
constexpr int ColSize2 = 6;      // second size, field description or tag list
constexpr int ColAttr = 7;       // attribute code, a decimal text
constexpr int ColRow = 8;        // grid row ("TOP" and "0": above and below the grid)
constexpr int ColCol = 9;        // grid column
constexpr int ColRelated = 11;   // related items, variable reference, "on" for 382
constexpr int ColTable = 16;     // table number 1..15; later the option template
constexpr int ColValueTpl = 18;  // value template kept by the record engine

// Attribute codes (column 7 of an item): the numbers that form definitions use, named after the
// names the tables below give them. The item table holds a code as decimal text, compared as
// text: IsAttr tells whether a text is a code.
namespace attr {
inline constexpr int None = 0;
inline constexpr int ResetButton = 6;       // a button item written as a reset button
inline constexpr int GivenValue = 10;        // 指定値: the related reference or its item's value
inline constexpr int WidePassword = 51;      // パスワード（全角）
inline constexpr int Hidden = 52;
inline constexpr int Password = 53;
inline constexpr int RealNumber = 100;
inline constexpr int Integer = 101;
inline constexpr int AtMostRelated = 110;    // MIN: not above the related value
inline constexpr int AtLeastRelated = 111;   // MAX: not below the related value
inline constexpr int Label = 200;
inline constexpr int MenuItem = 201;         // メニュー項目
inline constexpr int Link = 202;             // リンク
inline constexpr int RecordHeader = 203;     // written before each record
inline constexpr int RecordFooter = 204;     // written after each record
inline constexpr int AutoLink = 205;         // 自動リンク表示: bare addresses become links
inline constexpr int MenuItemToo = 210;      // written as a menu item, as 201 is
inline constexpr int Title = 220;            // the page title (SYSTITLE)
inline constexpr int HeaderColour = 221;     // the calendar header colour (SYSCOLOR)
inline constexpr int FontColour = 245;       // 文字色
inline constexpr int LinkToo = 250;          // written as a link, as 202 is
inline constexpr int Variable = 252;         // 可変
inline constexpr int RelatedAlias = 255;     // 関連ALIAS
inline constexpr int RelatedAliasFile = 256;  // 関連ALIAS(File)
inline constexpr int FreeRadio = 259;        // フリーRadio
inline constexpr int TagLevel = 260;         // the level of the tags a value may hold
inline constexpr int TimeReference = 291;    // "時刻参照型": the entry refers to the time
inline constexpr int Calculated = 300;       // 演算: the sum of the items it names
inline constexpr int EraDate = 301;          // 和暦 Gyy.mm.dd
inline constexpr int GregorianDate = 302;    // 西暦年月日
inline constexpr int MonthDay = 303;         // output: mm/dd of now
inline constexpr int MonthDayTime = 304;     // output: mm/dd hh:nn of now
inline constexpr int DateTime = 305;         // output: yyyy/mm/dd hh:nn:ss of now
inline constexpr int DateWords = 306;        // a date in words (year 年 month 月 day 日)
inline constexpr int MonthDayLabel = 307;    // 月日
inline constexpr int ShortDate = 310;        // yy/mm/dd
inline constexpr int Date = 311;             // yyyy/mm/dd
inline constexpr int Year = 330;
inline constexpr int Month = 331;
inline constexpr int Day = 332;
inline constexpr int Message = 334;          // the error page's message (MESSAGE)
inline constexpr int Calendar = 340;         // カレンダー
inline constexpr int IpMask = 341;           // マスク(IP)
inline constexpr int Money = 350;            // 金額: grouped by commas
inline constexpr int PageHeader = 370;
inline constexpr int PageFooter = 373;
inline constexpr int RecordHeaderText = 380;  // the record header's definition, never an item
inline constexpr int RecordFooterText = 381;  // the record footer's definition, never an item
inline constexpr int ListColours = 382;      // TABLE(色): the list table's colours
inline constexpr int ListHeader = 383;       // the list table's header cells
inline constexpr int ListFooter = 384;       // the list table's footer and sum definition
inline constexpr int SortLinks = 388;        // "SORTNUM": the header cells become sort links
inline constexpr int NestedTable = 397;      // <TABLE>: a table inside a cell
inline constexpr int NestedTableEnd = 398;   // never written, as 397
inline constexpr int Digits = 400;           // 半角数字
inline constexpr int Letters = 401;          // 半角英字
inline constexpr int LettersDigits = 402;    // 半角英数
inline constexpr int LettersSymbols = 403;   // 半角英記号
inline constexpr int DigitsHyphen = 404;
inline constexpr int IpAddress = 405;
inline constexpr int OptionFile = 450;       // データファイル: choices from a data file
inline constexpr int Module = 452;           // モジュール: choices from a module entry
inline constexpr int DataList = 453;         // データ一覧
inline constexpr int JavaScript = 510;
inline constexpr int Mail = 600;
inline constexpr int MailLowerCase = 601;
inline constexpr int Url = 610;
inline constexpr int RecordCount = 701;      // レコード件数
inline constexpr int FullWidth = 710;        // 全角
inline constexpr int Hiragana = 711;
inline constexpr int Katakana = 712;         // 全角カタカナ
inline constexpr int UserAgent = 720;        // output: HTTP_USER_AGENT
inline constexpr int Referer = 721;          // output: HTTP_REFERER
inline constexpr int RemoteAddress = 722;    // output: REMOTE_ADDR
inline constexpr int ForwardedFor = 723;     // output: HTTP_X_FORWARDED_FOR, its address part
inline constexpr int RemoteHost = 725;       // output: no host name is known, REMOTE_ADDR
inline constexpr int ArgumentLimit = 730;    // "FNUM": no "&n" replaced after this item
inline constexpr int DataFile = 800;         // データファイル
inline constexpr int Target = 813;           // the links' target frame
inline constexpr int PageSize = 820;         // Break件数: the records of a page
inline constexpr int ModifiedTime = 830;     // 更新時刻
inline constexpr int MatchingFiles = 831;    // マッチングファイル
inline constexpr int NotCalculated = 840;    // an Output item left out of the calculation
inline constexpr int CalculationAllowed = 841;  // 演算ＯＫ: "on" lets the calculation run
inline constexpr int UncheckedBox = 842;     // a check box written unchecked for "on"
inline constexpr int ClearValue = 886;       // 値の消去
inline constexpr int KeepValue = 887;        // 値の消去をしない
inline constexpr int OffValue = 888;         // off 値
inline constexpr int ZeroOneValue = 889;     // 0, 1値
inline constexpr int Upload = 901;
inline constexpr int Unconverted = 902;      // 無変換
inline constexpr int Entry = 903;            // エントリ
}  // namespace attr

// Whether text is the decimal text of code ("600" for attr::Mail), as the item table holds it.
constexpr bool IsAttr(std::string_view text, int code) {
  char digits[12] = {};
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + code % 10);
    code /= 10;
  } while (code > 0);
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (text[i] != digits[n - 1 - i]) return false;
  return true;
}

constexpr int MaxItems = 799;    // an entry holds at most this many items
constexpr int MaxTables = 15;
constexpr int MaxCells = 300;

// A row of a code table: the code, a second field, and the name.
struct CodeRow3 {
  const char* code;
  const char* second;
  const char* name;
};
struct CodeRow {
  const char* code;
  const char* name;
};
struct TypeRow {
  const char* word;
  const char* name;
  const char* number;
};
struct KeyRow {
  const char* key;
  const char* code;
};

// Input-check attributes; FindZokuseiName answers the row number (from 1).
inline constexpr CodeRow3 tblAttrNames[33] = {
    {"0", "0", "　"},
    {"300", "0", "演算"},
    {"51", "0", "パスワード（全角）"},
    {"53", "0", "パスワード"},
    {"52", "0", "HIDDEN"},
    {"10", "0", "指定値（テキスト）"},
    {"100", "0", "実数"},
    {"101", "0", "整数"},
    {"350", "0", "金額"},
    {"301", "0", "和暦(Gyy.mm.dd)"},
    {"310", "0", "yy/mm/dd"},
    {"311", "0", "yyyy/mm/dd"},
    {"330", "0", "年"},
    {"331", "0", "月"},
    {"332", "0", "日"},
    {"110", "0", "MIN"},
    {"111", "0", "MAX"},
    {"400", "0", "半角数字"},
    {"401", "0", "半角英字"},
    {"402", "0", "半角英数"},
    {"403", "0", "半角英記号"},
    {"404", "0", "半角数字ハイフン"},
    {"405", "0", "ＩＰアドレス"},
    {"600", "0", "メールアドレス"},
    {"601", "0", "メール(小文字)"},
    {"610", "0", "ＵＲＬ"},
    {"710", "0", "全角"},
    {"711", "0", "ひらがな"},
    {"712", "0", "全角カタカナ"},
    {"902", "0", "無変換"},
    {"890", "0", "Refresh"},
    {"901", "0", "アップロード"},
    {"803", "0", "FileField"},
};

// Output-item attributes: code, environment variable (rows 720 to 723 are read), name.
inline constexpr CodeRow3 tblEnvItems[27] = {
    {"200", "", "　"},
    {"300", "", "演算"},
    {"350", "", "金額"},
    {"301", "", "和暦年月日"},
    {"302", "", "西暦年月日"},
    {"311", "", "yyyy/mm/dd"},
    {"306", "", "年月日(曜日)"},
    {"303", "", "月日"},
    {"304", "", "月日時分"},
    {"305", "", "時刻（フル）"},
    {"830", "", "更新時刻"},
    {"831", "", "マッチングファイル"},
    {"720", "HTTP_USER_AGENT", "AGENT"},
    {"721", "HTTP_REFERER", "REFERER"},
    {"722", "REMOTE_ADDR", "REMOTE"},
    {"725", "REMOTE_HOST名称", "ホスト名称"},
    {"723", "HTTP_X_FORWARDED_FOR", "PROXY"},
    {"726", "HTTP_USER_AGENT", "ブラウザ情報"},
    {"701", "", "レコード件数"},
    {"245", "", "文字色"},
    {"246", "", "背景色"},
    {"740", "", "レコード値取得"},
    {"205", "", "自動リンク表示"},
    {"724", "", "ＳＱＬ文"},
    {"882", "", "クッキー優先"},
    {"745", "", "ログインユーザー"},
    {"397", "", "<TABLE>"},
};

// The system variables; the row number (from 1) selects the value.
inline constexpr const char* tblSystemVars[39] = {
    "$NOW",      "$HHNNSS",   "$HHNN",     "$MDHN",    "$TODAY",    "$YEAR",     "$YYMMDD",
    "$COOKIE",   "$PGMENTRY", "$ENTRY",    "$USER",    "$AUTO",     "$DIR",      "$PROXY",
    "$VERSION",  "$VER",      "$HIDDEN",   "$TITLE",   "$DTFILE",   "$REMOTE",   "$LINKENTRY",
    "$SESSION",  "$HOST",     "$CMD",      "$MM",      "$DD",       "$LAST",     "$RECKEY",
    "$TNOW",     "$DATANAME", "$ENDLINE2", "$PAGEINFO", "$FTSIZE",  "$Pre",      "$dd",
    "$SYSMAIL",  "$LOGINUSER", "$SETUP",   "$TEXTKEY4",
};

inline constexpr const char* tblWeekday[7] = {"日", "月", "火", "水", "木", "金", "土"};
// Era letters and names in pairs, and the era names numbered 1 to 5 (令和 follows 平成).
inline constexpr const char* tblEraLetters[10] = {"M", "明治", "T", "大正", "S",
                                                  "昭和", "H", "平成", "R", "令和"};
inline constexpr const char* tblEraNames[5] = {"明治", "大正", "昭和", "平成", "令和"};
inline constexpr const char* tblAlign[4] = {"left", "left", "center", "right"};
inline constexpr const char* tblVAlign[4] = {"middle", "top", "middle", "bottom"};
inline constexpr const char* tblCellTags[2] = {"th", "td"};
inline constexpr const char* tblCellEndTags[3] = {"</TD>", "</th>", "</td>"};
inline constexpr const char* tblPairTags[8] = {"B", "I", "U", "S", "TT", "BLINK", "SUB", "SUP"};
inline constexpr const char* tblSingleTags[2] = {"BR", "P"};
inline constexpr const char* tblCircledDigits[20] = {
    "①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩",
    "⑪", "⑫", "⑬", "⑭", "⑮", "⑯", "⑰", "⑱", "⑲", "⑳",
};
// Keys 1 to 9, 0, # and *.
inline constexpr const char* tblKeyPictographs[12] = {
    "&#63879;", "&#63880;", "&#63881;", "&#63882;", "&#63883;", "&#63884;",
    "&#63885;", "&#63886;", "&#63887;", "&#63888;", "&#63877;", "&#63905;",
};
inline constexpr const char* tblKeyLabels[12] = {"1", "2", "3", "4", "5", "6",
                                                 "7", "8", "9", "0", "#", "*"};

// Tables that name the codes of form definitions; no routine looks them up.
inline constexpr TypeRow tblItemTypes[15] = {
    {"Label", "ラベル", "1"},
    {"Text", "テキスト項目", "2"},
    {"Memo", "メモエリア", "4"},
    {"Submit", "ボタン", "5"},
    {"Check", "チェックボックス", "7"},
    {"RdGrp", "ラジオグループ", "14"},
    {"Radio", "ラジオボタン", "6"},
    {"Select", "選択項目", "9"},
    {"Option", "----選択肢", "10"},
    {"Output", "出力項目", "12"},
    {"Image", "画像", "8"},
    {"Pattern", "パターン", "11"},
    {"Module", "モジュール", "15"},
    {"LabelTx", "ラベル＆テキスト", "0"},
    {"System", "システム条件", "13"},
};

inline constexpr CodeRow3 tblLabelAttrs[27] = {
    {"200", "", "　"},
    {"201", "2", "メニュー項目"},
    {"202", "", "リンク"},
    {"205", "", "自動リンク表示"},
    {"300", "", "演算"},
    {"350", "", "金額"},
    {"301", "", "和暦年月日"},
    {"302", "", "西暦年月日"},
    {"303", "", "年月日"},
    {"307", "", "月日"},
    {"330", "", "年"},
    {"331", "", "月"},
    {"332", "", "日"},
    {"304", "", "時刻"},
    {"340", "", "カレンダー"},
    {"52", "", "HIDDEN"},
    {"345", "", "フレーム用"},
    {"902", "", "無変換"},
    {"370", "", "ページヘッダー"},
    {"373", "", "ページフッター"},
    {"203", "", "レコードヘッダー"},
    {"204", "", "レコードフッター"},
    {"334", "", "MESSAGE"},
    {"510", "", "JavaScript"},
    {"341", "", "マスク(IP)"},
    {"242", "", "サブマスター"},
    {"259", "", "フリーRadio"},
};

inline constexpr CodeRow tblCommands[34] = {
    {"0", "　"},
    {"1", "登録"},
    {"18", "変更"},
    {"26", "変更(#MATCH)"},
    {"2", "登録or変更"},
    {"3", "入力チェック"},
    {"4", "入力内容表示"},
    {"5", "画面消去"},
    {"6", "RESET"},
    {"7", "呼出"},
    {"17", "呼出(#MATCH)"},
    {"27", "呼出(#2ND)"},
    {"8", "削除"},
    {"20", "削除(#MATCH)"},
    {"49", "削除(範囲)"},
    {"10", "データ一覧"},
    {"21", "ソート一覧"},
    {"11", "検索"},
    {"31", "検索(Field別)"},
    {"13", "エントリ呼出"},
    {"24", "エントリ切替"},
    {"23", "全連動"},
    {"9", "ジャンプ(汎用)"},
    {"32", "メール転送"},
    {"41", "アップロード"},
    {"22", "JUMP(エントリ)"},
    {"42", "出力アイテム取得"},
    {"45", "EXCEL形式作成"},
    {"30", "SQL 検索"},
    {"16", "項目セット"},
    {"40", "ファイルリスト"},
    {"38", "外部プログラム"},
    {"43", "クッキー消去"},
    {"48", "テーブル表示"},
};

inline constexpr CodeRow tblCommandsShort[8] = {
    {"0", "　"},  {"1", "登録"}, {"18", "変更"},         {"26", "変更(#MATCH)"},
    {"7", "呼出"}, {"17", "呼出(#MATCH)"}, {"8", "削除"}, {"20", "削除(#MATCH)"},
};

inline constexpr CodeRow tblSortCommands[10] = {
    {"0", "　"},           {"871", "SORT-1"}, {"872", "SORT-2"},       {"1", "登録"},
    {"18", "変更"},        {"26", "変更(#MATCH)"}, {"7", "呼出"},       {"17", "呼出(#MATCH)"},
    {"8", "削除"},         {"20", "削除(#MATCH)"},
};

inline constexpr CodeRow tblSubmitAttrs[14] = {
    {"0", "　"},
    {"880", "昇順"},
    {"881", "降順"},
    {"841", "演算ＯＫ"},
    {"888", "off 値"},
    {"889", "0, 1値"},
    {"255", "関連値"},
    {"882", "COOKIE使用"},
    {"883", "ファイル指定値"},
    {"884", "ボタン実行ＯＫ"},
    {"886", "値の消去"},
    {"887", "値の消去をしない"},
    {"892", "値の移送"},
    {"885", "画像リスト表示"},
};

inline constexpr CodeRow tblSelectAttrs[14] = {
    {"200", ""},
    {"450", "データファイル"},
    {"903", "エントリ"},
    {"452", "モジュール"},
    {"453", "データ一覧"},
    {"340", "カレンダー"},
    {"320", "年"},
    {"321", "月"},
    {"322", "日"},
    {"245", "フォント色"},
    {"246", "背景色"},
    {"257", "検索条件(AND OR)"},
    {"255", "関連ALIAS"},
    {"256", "関連ALIAS(File）"},
};

inline constexpr CodeRow tblRadioAttrs[7] = {
    {"257", "検索条件(AND OR)"}, {"450", "データファイル"}, {"245", "フォント色"},
    {"255", "関連ALIAS"},       {"258", "表示順"},         {"841", "演算ＯＫ"},
    {"259", "フリーポジション"},
};

inline constexpr CodeRow tblSystemAttrs[15] = {
    {"800", "データファイル"},
    {"801", "EXCELファイル"},
    {"820", "Break件数"},
    {"860", "モバイル"},
    {"813", "Target"},
    {"810", "認証確認"},
    {"890", "REFRESH"},
    {"891", "重複抑止"},
    {"811", "組込ＨＴＭＬ"},
    {"382", "TABLE(色)"},
    {"386", "TABLE NoList"},
    {"387", "TABLE Align"},
    {"220", "タイトル"},
    {"815", "IPアクセス許可"},
    {"221", "BGCOLOR"},
};

inline constexpr KeyRow tblSystemKeys[9] = {
    {"SYSKEY", "SYSKEY"}, {"SYSTITLE", "220"},  {"SYSFILE", "800"},
    {"SYSEXCEL", "801"},  {"SYSBREAK", "820"},  {"SYSTARGET", "813"},
    {"SYSNS", "810"},     {"SYSCUTIN", "811"},  {"SYSCOLOR", "221"},
};

inline constexpr CodeRow tblMemoWrap[5] = {
    {"180", "折り返しなし"}, {"181", "折り返し(改行)"}, {"182", "折り返し"},
    {"183", "改行有効(span)"}, {"184", "編集エディター"},
};

inline constexpr CodeRow tblLinkAttrs[4] = {
    {"0", "　"}, {"202", "リンク"}, {"252", "可変"}, {"256", "関連Alias(File)"},
};

inline constexpr CodeRow3 tblVersionVars[3] = {
    {"0", "", ""}, {"1", "バージョン", "$VERSION"}, {"2", "VER", "$VER"},
};

inline constexpr const char* tblUserVars[3] = {"$USRNUMBER", "$USRLEVEL", "$USRID"};
inline constexpr const char* tblTmKeys[3] = {"TMNUM", "TMLEVEL", "TMUSER"};
inline constexpr const char* tblWordMarkup[3] = {"<o:p />", "<!--[if !supportEmptyParas]-->",
                                                 "<!--[endif]-->"};
inline constexpr const char* tblTerminalKinds[5] = {"自動判別", "ＷＷＷ", "I-Mode", "J-PHONE",
                                                    "H\""};
inline constexpr const char* tblTableAttrNames[15] = {
    "BORDER", "BORDERCOLOR", "BORDERCOLORLIGHT", "BORDERCOLORDARK", "FRAME",
    "RULES",  "CELLPADDING", "CELLSPACING",      "WIDTH",           "HEIGHT",
    "ALIGN",  "HSPACE",      "VSPACE",           "BGCOLOR",         "BACKGROUND",
};
inline constexpr const char* tblFieldTypeCaptions[10] = {
    "整数", "整数(～32767)", "浮動小数点", "可変長文字列", "固定長文字列",
    "日付", "日付時刻",      "チェック",   "画像データ",   "メモ項目",
};
inline constexpr const char* tblSqlTypes[10] = {"INTEGER", "SMALLINT", "FLOAT",   "VARCHAR",
                                                "CHAR",    "FDATE",    "TIMESTAMP", "BOOLEAN",
                                                "BLOB 0",  "BLOB"};
inline constexpr const char* tblDataTypeCaptions[37] = {
    "(不明)",         "文字列",         "16ビット整数",   "32ビット整数",
    "16ビット符号無し整数", "論理型",   "浮動小数点数値", "金額",
    "２進化１０進数", "日付型",         "時刻型",         "日付/時刻型",
    "固定長バイト",   "可変長バイト",   "32ビットカウンタ", "ブロブ",
    "テキストメモ",   "ビットマップ",   "書式付きメモ",   "Paradox OLE",
    "dBASE OLE",      "型付バイナリ",   "Oracle...",      "固定長文字型",
    "ワイド文字型",   "32ビット整数",   "抽象データ型",   "配列",
    "参照",           "Oracle BLOB",    "Oracle CLOB",    "（未定義）",
    "インターフェース", "IDispatch",    "GUID",           "dbExpress（日付時刻）",
    "２進化10進数（大）",
};

// The row number (from 1) of the first row of tblAttrNames with this code; false when none.
bool FindZokuseiName(const std::string& code, int& row);
// The row number (from 1) of the first row of tblEnvItems with this code; 0 when none.
int FindKankyouIndex(const std::string& code);

}  // namespace output_engine
