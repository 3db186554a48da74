#pragma once

#include <string>
#include <string_view>

// The one escaper of text for HTML and XML markup, the XServer's pages and
// the SVG pictures alike. Depends on nothing.

// The text inside an element or a quoted attribute, either quote: & < > "
// and ' as references, every other byte as it is (a caller that needs
// well-formed characters replaces the others first).
std::string escapedForMarkup(std::string_view text);
