#!/usr/bin/python3
# Grounds what the hostile-site test expects a browser to read: every lead byte of code page 932
# followed by every byte, decoded by Chromium's TextDecoder('shift_jis') and by glibc's iconv
# CP932, against the suite's rule that a lead byte and the next byte are one character only when
# that byte is a trail byte (0x40-0x7E, 0x80-0xFC). The rule must hold in Chromium for every
# lead byte followed by an ASCII byte that is no trail byte (quotes, brackets, ampersand, blank,
# NUL): the lead byte reads as U+FFFD and the ASCII byte as itself, which is what the read-back
# of the hostile site expects. The places where the two decoders or the rule disagree otherwise
# are listed, for the escapers' sake: a pair that names no character but ends in an ASCII trail
# byte reads as U+FFFD followed by that byte (so lead + 0x5C can be a live backslash), and the
# mapping of some pairs differs between the two decoders.
# Usage: sjis_decoders.py CHROMIUM USER-DATA-DIR PGID-FILE
# Exit 0 when Chromium follows the rule for every lead byte before a non-trail ASCII byte.
import ctypes
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_pipe import Browser  # noqa: E402

LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))


def is_trail(byte):
    return 0x40 <= byte <= 0x7E or 0x80 <= byte <= 0xFC


class Iconv:
    """glibc's iconv from CP932 to UTF-8, one short byte string at a time."""

    def __init__(self):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t),
                                    ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)]
        self.cd = self.libc.iconv_open(b"UTF-8", b"CP932")
        if self.cd in (None, ctypes.c_void_p(-1).value):
            raise OSError("iconv_open CP932")

    def decode(self, data):
        """The text, or None when iconv refuses the bytes."""
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(32)
        pin, pout = ctypes.c_void_p(ctypes.addressof(inbuf)), ctypes.c_void_p(ctypes.addressof(outbuf))
        nin, nout = ctypes.c_size_t(len(data)), ctypes.c_size_t(32)
        failed = self.libc.iconv(self.cd, ctypes.byref(pin), ctypes.byref(nin), ctypes.byref(pout), ctypes.byref(nout))
        if failed == ctypes.c_size_t(-1).value or nin.value:
            self.libc.iconv(self.cd, None, None, None, None)
            return None
        return outbuf.raw[:32 - nout.value].decode("utf-8")


DECODE = r"""
(() => {
  const d = new TextDecoder('shift_jis');
  const one = [...Array(256).keys()].map(b => d.decode(Uint8Array.of(b)));
  const pairs = %s.map(l => [...Array(256).keys()].map(b => d.decode(Uint8Array.of(l, b))));
  return JSON.stringify({one, pairs});
})()
"""


def main():
    chromium, profile, pgid_file = sys.argv[1:4]
    browser = Browser(chromium, profile, pgid_file, 30)
    try:
        chrome = json.loads(browser.evaluate(browser.new_page(), DECODE % json.dumps(LEADS)))
    finally:
        browser.end()
    iconv = Iconv()
    broken, reread, lone, differ, iconv_only, chrome_only = [], [], [], [], [], []
    checked = 0
    for lead, row in zip(LEADS, chrome["pairs"]):
        for byte, text in enumerate(row):
            pair = f"{lead:02X} {byte:02X}"
            if not is_trail(byte):
                # The rule: the lead byte alone, then the byte as itself.
                if byte < 0x80:
                    checked += 1
                    if text != "\ufffd" + chrome["one"][byte]:
                        broken.append(f"{pair} reads {text!r}")
                continue
            theirs = iconv.decode(bytes([lead, byte]))
            if len(text) == 1 and text != "\ufffd":
                if theirs is None:
                    chrome_only.append(pair)
                elif theirs != text:
                    differ.append(f"{pair} U+{ord(text):04X}/U+{ord(theirs[0]):04X}")
                continue
            if theirs is not None:
                iconv_only.append(pair)
            if byte < 0x80:
                reread.append(pair)
            else:
                lone.append(pair)
    print(f"lead byte before a non-trail ASCII byte: {checked - len(broken)} pairs read as U+FFFD + the byte,"
          f" {len(broken)} otherwise")
    for line in broken:
        print(f"  rule broken: {line}")
    backslashes = [p for p in reread if p.endswith(" 5C")]
    print(f"pairs with an ASCII trail byte that name no character (U+FFFD, then the byte read anew): {len(reread)};"
          f" with a backslash: {' '.join(p.split()[0] for p in backslashes) or 'none'}")
    print(f"pairs with a trail byte of 0x80 or above that name no character (one U+FFFD): {len(lone)}")
    print(f"pairs Chromium and iconv map to different characters (Chromium/iconv): {len(differ)}")
    for line in differ:
        print(f"  {line}")
    print(f"pairs only Chromium reads as a character: {len(chrome_only)}; only iconv: {len(iconv_only)}"
          f" {' '.join(iconv_only[:40])}")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
