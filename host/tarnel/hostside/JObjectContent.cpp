#include "hostside/JObjectContent.h"

#include "fundor/JObject.h"

// JObject's friend: the one way in to its protected pair.
struct JObjectContent {
    static void save(JObject& object, JOutputStream& out) { object.writeContent(out); }
    static void load(JObject& object, JDictionary& in) { object.readContent(in); }
};

void saveContent(JObject& object, JOutputStream& out) { JObjectContent::save(object, out); }

void loadContent(JObject& object, JDictionary& in) { JObjectContent::load(object, in); }
