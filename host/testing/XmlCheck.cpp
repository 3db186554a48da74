#include "testing/XmlCheck.h"

#include <cctype>
#include <vector>

namespace {

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

class XmlScanner {
public:
    explicit XmlScanner(const std::string& text) : text_(text) {}

    bool check(std::string& reason) {
        if (text_.compare(0, 5, "<?xml") == 0) {
            size_t end = text_.find("?>");
            if (end == std::string::npos) return fail("unterminated declaration", reason);
            at_ = end + 2;
        }
        bool rootSeen = false;
        while (at_ < text_.size()) {
            if (text_[at_] != '<') {
                if (!characterData(reason)) return false;
                if (open_.empty() && !isBlank(textSince_)) return fail("text outside the root", reason);
                continue;
            }
            if (text_.compare(at_, 4, "<!--") == 0) {
                size_t end = text_.find("-->", at_);
                if (end == std::string::npos) return fail("unterminated comment", reason);
                at_ = end + 3;
            } else if (text_.compare(at_, 2, "</") == 0) {
                at_ += 2;
                std::string name = readName();
                skipSpace();
                if (open_.empty() || name != open_.back() || !take('>'))
                    return fail("bad end tag " + name, reason);
                open_.pop_back();
            } else {
                if (open_.empty() && rootSeen) return fail("a second root element", reason);
                rootSeen = true;
                if (!startTag(reason)) return false;
            }
        }
        if (!rootSeen) return fail("no root element", reason);
        if (!open_.empty()) return fail("unclosed element " + open_.back(), reason);
        return true;
    }

private:
    bool fail(const std::string& what, std::string& reason) {
        reason = what + " at " + std::to_string(at_);
        return false;
    }
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    static bool isBlank(const std::string& text) {
        for (char c : text)
            if (!std::isspace(static_cast<unsigned char>(c))) return false;
        return true;
    }
    std::string readName() {
        size_t start = at_;
        while (at_ < text_.size() && isNameCharacter(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }
    // An entity or character reference at at_ (the '&').
    bool reference(std::string& reason) {
        size_t end = text_.find(';', at_);
        if (end == std::string::npos) return fail("unterminated reference", reason);
        std::string name = text_.substr(at_ + 1, end - at_ - 1);
        bool known = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos" ||
                     (name.size() > 1 && name[0] == '#');
        if (!known) return fail("unknown entity &" + name + ";", reason);
        at_ = end + 1;
        return true;
    }
    bool plainCharacter(std::string& reason) {
        unsigned char c = static_cast<unsigned char>(text_[at_]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return fail("a control character", reason);
        ++at_;
        return true;
    }
    bool characterData(std::string& reason) {
        size_t start = at_;
        while (at_ < text_.size() && text_[at_] != '<') {
            if (text_[at_] == '&' ? !reference(reason) : !plainCharacter(reason)) return false;
        }
        textSince_ = text_.substr(start, at_ - start);
        return true;
    }
    bool startTag(std::string& reason) {
        ++at_;
        std::string name = readName();
        if (name.empty()) return fail("a tag without a name", reason);
        for (;;) {
            bool spaced = at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]));
            skipSpace();
            if (take('>')) {
                open_.push_back(name);
                return true;
            }
            if (take('/')) return take('>') || fail("bad empty tag " + name, reason);
            std::string attribute = readName();
            if (!spaced || attribute.empty() || !take('=') || !take('"'))
                return fail("bad attribute in " + name, reason);
            while (at_ < text_.size() && text_[at_] != '"') {
                if (text_[at_] == '<') return fail("'<' in an attribute", reason);
                if (text_[at_] == '&' ? !reference(reason) : !plainCharacter(reason)) return false;
            }
            if (!take('"')) return fail("unterminated attribute", reason);
        }
    }

    const std::string& text_;
    size_t at_ = 0;
    std::vector<std::string> open_;
    std::string textSince_;
};

}  // namespace

bool isWellFormedXml(const std::string& text, std::string& reason) { return XmlScanner(text).check(reason); }
