#pragma once

#include "text/text.h"

namespace quorvane {

// Texts from the address box, the clipboard, a reply or a command line go into requests; none
// may add a line to a request or put a control byte on the wire.

// A URL as the request line carries it: every byte up to the blank, DEL, every byte from 0x80
// up and "#" percent-encoded; all else stays, "%" included, so encoding twice changes nothing.
[[nodiscard]] Text EncodeRequestUrl(const Text& url);

// A header value fit for the wire. Referer holds a URL and is encoded as the request line is;
// in any other value each control byte (C0, DEL) becomes a blank, as HTTP asks a recipient to
// do with CR, LF and NUL: the words stay apart and the value stays on its line.
[[nodiscard]] Text SafeHeaderValue(const Text& name, const Text& value);

// One header line "Name: value" with its value made safe as above (blanks and tabs around a
// Referer's value are the line's, not the URL's); a line without a colon has its control bytes
// blanked.
[[nodiscard]] Text SafeHeaderLine(const Text& line);

// The lines of a header text (joined by "\r\n"), each made safe as above; empty ones are left
// out.
[[nodiscard]] TextArray SafeHeaderLines(const Text& headers);

}  // namespace quorvane
