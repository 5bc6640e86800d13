// The podcast feed scanners: element text with CDATA and entities, attributes, the
// enclosure URL, show notes as plain text, a URL's file extension.
#pragma once
#include "app/text.h"

// Text of the first element `name` (CDATA unwrapped, then entities decoded), or empty.
WString GetXmlElementText(const WString& xml, const WString& name);
// The same within xml[from, to).
WString GetXmlElementTextIn(const WString& xml, size_t from, size_t to, const WString& name);
// The value of name="..." (or name='...') in one tag's text, as written; empty when absent.
WString GetXmlAttribute(const WString& tag, const WString& name);
// The url attribute after "<enclosure", in double quotes or apostrophes.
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
