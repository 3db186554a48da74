#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "fundor/JObject.h"

// A text value. It owns a copy of its characters; the text ends at the first
// NUL byte of what it was built from.
class JString : public JObject {
public:
    JString() = default;
    // Copies the text (null gives the empty text). The mode is the host
    // contract's, which the two plug-ins of the contract pass (0, or 2 for a
    // line read from a file); every mode copies the text the same way, and a
    // new module leaves it out.
    JString(const char* text, int mode = 0);
    // Takes the text, so that a std::string passes where a JString is asked for.
    JString(std::string text);

    bool operator==(const JString& other) const { return text_ == other.text_; }
    bool operator==(const char* other) const;
    bool operator!=(const JString& other) const { return !(*this == other); }
    bool operator!=(const char* other) const { return !(*this == other); }

    // The NUL-terminated text; valid until this string is next changed.
    operator char*() const { return const_cast<char*>(text_.c_str()); }
    int length() const { return static_cast<int>(text_.size()); }
    const std::string& str() const& { return text_; }
    // Hands the text over without copying it, on a string about to go (a
    // temporary, or std::move(text).str()); the string is empty afterwards.
    std::string str() && { return std::exchange(text_, std::string()); }

    const char* className() const override { return "JString"; }
    JObject* clone() const override { return new JString(*this); }

private:
    std::string text_;
};
