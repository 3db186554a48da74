#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fundor/JObject.h"

// A saved whole number, as the dictionary of a loaded module holds it.
class JInteger : public JObject {
public:
    explicit JInteger(int value) : value(value) {}
    const char* className() const override { return "JInteger"; }
    JObject* clone() const override { return new JInteger(*this); }
    int value;
};

// A saved real number.
class JReal : public JObject {
public:
    explicit JReal(double value) : value(value) {}
    const char* className() const override { return "JReal"; }
    JObject* clone() const override { return new JReal(*this); }
    double value;
};

// What writeContent writes: KEY VALUE entries in the order written, each
// value already in the patch format (42, 2.5, "text").
class JOutputStream {
public:
    // Refused, and kept in refusals(), when the key is not one bare word.
    void put(const std::string& key, std::string value);
    // The value in place of the key's last entry's, or put when it has none.
    void set(const std::string& key, std::string value);
    // A key or value that the patch format cannot write: nothing is put, and
    // "'KEY': reason" is kept, so that a save refuses the module's content.
    void refuse(const std::string& key, const std::string& reason);
    const std::vector<std::string>& refusals() const { return refusals_; }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
    bool has(const std::string& key) const;
    // The entries as lines of the patch format, each with the given indent.
    std::string text(const std::string& indent = "") const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    // The keys of entries_, so that has() does not walk them all.
    std::set<std::string> keys_;
    std::vector<std::string> refusals_;
};

// What readContent reads: the saved entries of one module, by key. The
// dictionary owns its values and keeps the order in which keys first came.
class JDictionary {
public:
    JDictionary() = default;
    JDictionary(const JDictionary& other);
    JDictionary& operator=(const JDictionary& other);

    void put(const std::string& key, std::unique_ptr<JObject> value);
    // Null when the key is absent.
    JObject* get(const std::string& key) const;
    const std::vector<std::string>& keys() const { return order_; }

    // Takes the entries of a stream, parsing each value back.
    void putAll(const JOutputStream& out);
    // One "KEY VALUE" line of the patch format. False with the reason in
    // error when the line is not exactly a key and a value.
    bool putLine(std::string_view line, std::string& error);
    // Every line of a text; an error names the file and the line.
    bool putLines(std::string_view text, const std::string& fileName, std::string& error);

private:
    std::map<std::string, std::unique_ptr<JObject>> values_;
    std::vector<std::string> order_;
};
