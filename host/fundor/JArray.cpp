#include "fundor/JArray.h"

#include "fundor/JString.h"

JArray::JArray(char** texts) {
    for (char** text = texts; text && *text; ++text) append(JString(*text));
}

JArray::JArray(const JArray& other) : JObject(other) {
    for (const auto& item : other.items_) append(*item);
}

JArray& JArray::operator=(const JArray& other) {
    if (this != &other) {
        JArray copy(other);
        items_ = std::move(copy.items_);
    }
    return *this;
}

void JArray::append(const JObject& object) { items_.emplace_back(object.clone()); }

void JArray::removeAll() { items_.clear(); }
