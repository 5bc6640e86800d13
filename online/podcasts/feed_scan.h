// The podcast feed scanners: a feed's bytes as text, element text with CDATA and
// entities, attributes, the enclosure URL, links made absolute, show notes as plain
// text, a URL's file extension.
#pragma once
#include "base/text.h"
#include <string>

// A feed's (or any XML or JSON answer's) bytes as text: after a byte-order mark in its
// encoding; else in the encoding its XML declaration names (ISO-8859-x, windows-125x,
// KOI8, UTF-8); else UTF-8 when the bytes are valid UTF-8, and Windows-1252 when not.
WString DecodeFeedBytes(const std::string& bytes);
// Without the blanks, tabs and line breaks around it.
WString TrimBlanks(const WString& text);
// `link` made absolute against the URL of the document that holds it ("media/a.mp3",
// "/a.mp3", "//host/a.mp3", "?v=2", "../a.mp3"); a link with a scheme of its own, or
// one given with no http(s) base, comes back as it is.
WString ResolveLinkAgainst(const WString& base, const WString& link);

// Text of the first element `name` (CDATA unwrapped, then entities decoded), or empty.
WString GetXmlElementText(const WString& xml, const WString& name);
// The same within xml[from, to).
WString GetXmlElementTextIn(const WString& xml, size_t from, size_t to, const WString& name);
// The value of name="..." (or name='...') in one tag's text, as written; empty when absent.
WString GetXmlAttribute(const WString& tag, const WString& name);
// The url attribute after "<enclosure", in double quotes or apostrophes, with its
// entities decoded and the blanks around it removed.
WString GetEnclosureUrl(const WString& itemText);
// The XML references: &amp; &lt; &gt; &quot; &apos; (and &nbsp; when asked), then numeric
// ones up to U+FFFF written in at most five characters; a doubly escaped one ends decoded.
WString DecodeXmlEntities(const WString& text, bool withNbsp);
// Show notes as multi-line text with CR LF line ends.
WString HtmlToPlainText(const WString& html);
// The notes on one line: tags dropped, entities decoded, at most 150 characters.
WString DescriptionSummary(const WString& description);
// ".ext" of the URL's last path segment (query and fragment cut) when that is one to
// eight ASCII letters and digits; ".mp3" otherwise.
WString GetUrlFileExtension(const WString& url);
