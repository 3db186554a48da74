// The object and its setting: construction, copying, registration,
// persistence of "fileName" and the property sheet.
#include "texttap/JTextTapObj.h"

#include <new>

namespace {

// Both the key in saved patches and the name on the property sheet; a change would lose the file
// names in patches already saved.
constexpr const char* fileNameKey = "fileName";

}  // namespace

REGISTER_MODULE(JTextTapObj);

JTextTapObj::JTextTapObj() {
    declarePins(inputPins(), outputPins());
    // Saved under "fileName"; a load without the key keeps the name.
    declareSettings({JSetting::text(fileNameKey, &JTextTapObj::fileName)});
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

JString JTextTapObj::fileToRead() { return fileName; }

JArray JTextTapObj::getProperties() { return settingProperties(); }

bool JTextTapObj::updateProperty(JProperty& property) { return updateSetting(property); }
