#include "fundor/JString.h"

#include <cstring>

JString::JString(const char* text, int /*mode*/) : text_(text ? text : "") {}

JString::JString(std::string text) : text_(std::move(text)) {
    // Like every JString, the text ends at its first NUL byte.
    text_.resize(std::strlen(text_.c_str()));
}

bool JString::operator==(const char* other) const { return text_ == (other ? other : ""); }
