// LinkWriter: the anchors of items shown as links (in-page anchors, mail links, absolute
// addresses, links into another entry "?Parm=<site>!<entry>...") and the auto-linking of bare
// web and FTP addresses inside a shown text. Label, memo and image writers call it.
// The address handed back is always bare; the target goes separately into its own attribute.
// A text from a record or from a visitor never carries '"', '<' or '>' into an href: they are
// percent-encoded there. An address that a value supplies whole (an item marked "%URL") must be
// http, https, mailto, ftp or relative, else the text stands without a link; a target name and
// the item values that the final substitution puts into the anchor are escaped as well.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// The HTML of item index's text shown as its link. color and size are attribute texts
// (' color="..."', ' size="..."') or empty. anchorText gets what the anchor shows; link the bare
// address used (empty when no anchor was made); target the Target attribute text that goes with
// it (' Target="name"') or empty. A FM_LINK that held only a target name is emptied.
std::string GetLinkLine(LantrelRun& run, int index, const std::string& text,
                        const std::string& color, const std::string& size,
                        std::string& anchorText, std::string& link, std::string& target);
std::string GetLinkLine(LantrelRun& run, int index, const std::string& text,
                        const std::string& color, const std::string& size,
                        std::string& anchorText, std::string& link);

// Turns the bare "http://", "ftp://" and "https://" addresses of text into anchors; the item's
// FM_HAICHI, when set, is their target.
void ReplaceAutoLink(LantrelRun& run, int index, std::string& text);
void ReplaceAutoLinkProto(const std::string& scheme, const std::string& targetText,
                          std::string& text);

// '"', '<' and '>' of an address as "%22", "%3c" and "%3e"; every other byte unchanged.
std::string EncodeHrefQuotes(const std::string& address);

// An anchor of link and text, with the access key and pictograph of number 1 to 12 for mobile pages.
void GetImodeNumber(LantrelRun& run, const std::string& link, const std::string& number,
                    const std::string& text, std::string& anchor);

// Adds "&SP=<caller's key>" to each address of text that carries "Parm=".
void SetLinkParm(LantrelRun& run, bool needParameter, std::string& text);

}  // namespace output_engine
