#pragma once

#include <string>

// Whether the text is well-formed XML as far as an SVG viewer cares: one
// root element, every element closed in order, attributes quoted, only the
// five predefined entities or character references, no control characters.
// False with the reason and the offset.
bool isWellFormedXml(const std::string& text, std::string& reason);
