/*
 * Copies and text lists fill the array through append, so items_ gains only whole clones, no null.
 */
#include "fundor/JArray.h"

#include <typeinfo>

#include "fundor/JClassRegistry.h"
#include "fundor/JException.h"
#include "fundor/JString.h"

JArray::JArray(char** texts) {
    for (char** text = texts; text && *text; ++text) append(JString(*text));
}

JArray::JArray(const JArray& other) : JObject(other) {
    for (const auto& item : other.items_) append(*item);
}

JArray& JArray::operator=(const JArray& other) {
    if (this != &other) {
        // Built first, so that a clone that throws leaves this array's items as they were.
        JArray copy(other);
        items_ = std::move(copy.items_);
    }
    return *this;
}

void JArray::append(const JObject& object) {
    std::unique_ptr<JObject> copy(object.clone());
    // A clone() inherited from a base class gives a sliced copy, which is refused here.
    if (!isWholeCopy(copy.get(), object))
        throw new JException(JString(std::string("JArray::append: cannot copy an object of class ") +
                                     typeid(object).name() + ": it gives no clone() of its own"));
    items_.push_back(std::move(copy));
}

void JArray::removeAll() { items_.clear(); }
