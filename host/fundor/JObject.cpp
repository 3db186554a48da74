#include "fundor/JObject.h"

#include "fundor/JPersistence.h"
#include "fundor/JString.h"
#include "fundor/PatchFormat.h"

const char* JObject::className() const { return "JObject"; }

JObject* JObject::clone() const { return nullptr; }

void JObject::run() {}

void JObject::writeContent(JOutputStream&) {}

void JObject::readContent(JDictionary&) {}

void JObject::putInteger(JOutputStream& out, const char* key, int value) {
    out.put(key, std::to_string(value));
}

int JObject::getInteger(JDictionary& in, const char* key, int defaultValue) {
    // The cast gives null both for a missing entry and for one of another type, so a real is not
    // rounded but replaced by the default.
    auto* value = dynamic_cast<JInteger*>(in.get(key));
    return value ? value->value : defaultValue;
}

void JObject::putReal(JOutputStream& out, const char* key, double value) { out.put(key, patchReal(value)); }

double JObject::getReal(JDictionary& in, const char* key, double defaultValue) {
    JObject* value = in.get(key);
    if (auto* real = dynamic_cast<JReal*>(value)) return real->value;
    // A whole number is accepted as a real, so an integer entry of 3 reads as 3.0.
    if (auto* integer = dynamic_cast<JInteger*>(value)) return integer->value;
    return defaultValue;
}

void JObject::putObject(JOutputStream& out, const char* key, JObject& value) {
    // An empty word marks a value that has no written form; it is refused under its key instead of
    // being put.
    std::string word = formatValue(value);
    if (word.empty())
        out.refuse(key, std::string("a ") + value.className() +
                            " cannot be written (a text, an integer or a real can)");
    else
        out.put(key, std::move(word));
}

JObject* JObject::getObject(JDictionary& in, const char* key) { return in.get(key); }
