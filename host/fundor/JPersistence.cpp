#include "fundor/JPersistence.h"

#include "fundor/ControlBytes.h"
#include "fundor/PatchFormat.h"

void JOutputStream::put(const std::string& key, std::string value) {
    if (!isBareKey(key)) {
        refuse(key, bareKeyRule);
        return;
    }
    keys_.insert(key);
    entries_.emplace_back(key, std::move(value));
}

void JOutputStream::set(const std::string& key, std::string value) {
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        if (entry->first == key) {
            entry->second = std::move(value);
            return;
        }
    put(key, std::move(value));
}

void JOutputStream::refuse(const std::string& key, const std::string& reason) {
    refusals_.push_back("'" + key + "': " + reason);
}

bool JOutputStream::has(const std::string& key) const { return keys_.count(key) > 0; }

std::string JOutputStream::text(const std::string& indent) const {
    std::string lines;
    for (const auto& [key, value] : entries_) lines += indent + key + " " + value + "\n";
    return lines;
}

JDictionary::JDictionary(const JDictionary& other) : order_(other.order_) {
    for (const auto& [key, value] : other.values_) values_[key].reset(value->clone());
}

JDictionary& JDictionary::operator=(const JDictionary& other) {
    if (this != &other) {
        // Cloning into a local first means that an exception from clone() leaves this dictionary
        // as it was.
        JDictionary copy(other);
        values_ = std::move(copy.values_);
        order_ = std::move(copy.order_);
    }
    return *this;
}

void JDictionary::put(const std::string& key, std::unique_ptr<JObject> value) {
    // A repeated key keeps its first place: putting a, b, a gives the keys a, b. The old object is
    // destroyed, so pointers that get() gave for it dangle.
    if (!values_.count(key)) order_.push_back(key);
    values_[key] = std::move(value);
}

JObject* JDictionary::get(const std::string& key) const {
    auto found = values_.find(key);
    return found == values_.end() ? nullptr : found->second.get();
}

void JDictionary::putAll(const JOutputStream& out) {
    std::string ignored;
    for (const auto& [key, value] : out.entries()) putLine(key + " " + value, ignored);
}

bool JDictionary::putLine(std::string_view line, std::string& error) {
    std::vector<JWord> words;
    if (!splitWords(line, words, error)) return false;
    // A line without words succeeds and puts nothing.
    if (words.empty()) return true;
    if (words.size() != 2 || words[0].quoted) {
        error = "expected KEY VALUE";
        return false;
    }
    auto value = parseValue(words[1], error);
    if (!value) return false;
    put(words[0].text, std::move(value));
    return true;
}

bool JDictionary::putLines(std::string_view text, const std::string& fileName, std::string& error) {
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a newline the rest is the last line, and emptying text ends the loop. Lines put
        // before a bad one stay in the dictionary.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string reason;
        if (!putLine(line, reason)) {
            error = fileName + ":" + std::to_string(lineNumber) + ": " + escapeControlBytes(reason);
            return false;
        }
    }
    return true;
}
