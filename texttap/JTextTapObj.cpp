// The object and its setting: construction, copying, registration,
// persistence of "fileName" and the property sheet.
#include "texttap/JTextTapObj.h"

#include <new>

#include "fundor/JPersistence.h"
#include "tarnel/JProperty.h"

namespace {

// Both the key in saved patches and the name on the property sheet; a change would lose the file
// names in patches already saved.
constexpr const char* fileNameKey = "fileName";

}  // namespace

REGISTER_MODULE(JTextTapObj);

// The pin tables are held to these same constants by static asserts, so a new pin needs both
// changed.
JTextTapObj::JTextTapObj() {
    inputCount = inputPinCount;
    outputCount = outputPinCount;
}

// file is not in the list and so starts empty; one stream owned by two objects would be closed
// twice.
JTextTapObj::JTextTapObj(const JTextTapObj& other)
    : JAddObj(other),
      fileName(other.fileName),
      enabled(other.enabled),
      tick(other.tick),
      text(other.text),
      fileIsOpen(other.fileIsOpen),
      lineBuffer(other.lineBuffer) {}

// file is not assigned: a stream already open here goes on being read, whatever the new fileName
// says.
JTextTapObj& JTextTapObj::operator=(const JTextTapObj& other) {
    JAddObj::operator=(other);
    fileName = other.fileName;
    enabled = other.enabled;
    tick = other.tick;
    text = other.text;
    fileIsOpen = other.fileIsOpen;
    lineBuffer = other.lineBuffer;
    return *this;
}

JTextTapObj::~JTextTapObj() = default;

const char* JTextTapObj::className() const { return "JTextTapObj"; }

JObject* JTextTapObj::clone() const {
    try {
        // Only a lack of memory becomes null; any other exception passes on to the caller.
        return new JTextTapObj(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void JTextTapObj::writeContent(JOutputStream& out) {
    JAddObj::writeContent(out);
    JObject::putObject(out, fileNameKey, fileName);
}

// When the cast gives null, fileName keeps the value it had.
void JTextTapObj::readContent(JDictionary& in) {
    JAddObj::readContent(in);
    // A hand-written patch may give the key a number; only a text is a name.
    if (auto* saved = dynamic_cast<JString*>(JObject::getObject(in, fileNameKey))) fileName = *saved;
}

JString JTextTapObj::fileToRead() { return fileName; }

JArray JTextTapObj::getProperties() {
    JArray properties;
    properties.append(JStringProperty(JString(fileNameKey, plainTextMode), fileName));
    return properties;
}

bool JTextTapObj::updateProperty(JProperty& property) {
    auto* edited = dynamic_cast<JStringProperty*>(&property);
    // Kind and name must both match; otherwise fileName stays untouched.
    if (!edited || property.getName() != fileNameKey) return false;
    fileName = edited->value;
    return true;
}
