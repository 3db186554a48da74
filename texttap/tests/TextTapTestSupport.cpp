/*
 * Drives a JTextTapObj through its host-side interface and makes the results checkable. A TapPatch
 * creates the module by class name in its own patch and reaches the file name through properties.
 * Separately, isOpenHere asks the system which files the process holds open, and PrintTo formats
 * broadcasts for failure messages.
 */
#include "TextTapTestSupport.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tarnel/JProperty.h"

namespace {

JModuleObj& addTap(JPatch& patch) {
    std::string error;
    JModuleObj* tap = patch.add("tap", "JTextTapObj", error);
    // TapPatch keeps a reference, which cannot be null, so failure has to throw.
    if (!tap) throw std::runtime_error("cannot make a JTextTapObj: " + error);
    return *tap;
}

// Texts longer than this are shown by their length and ends.
constexpr std::size_t shownTextLength = 60;

std::string shown(const std::string& text) {
    if (text.size() <= shownTextLength) return formatJValue(text);
    // A text of 61 characters shows its first 30 and last 30; one of 60 is shown whole.
    const std::size_t end = shownTextLength / 2;
    return std::to_string(text.size()) + " characters " + formatJValue(text.substr(0, end)) + "..." +
           formatJValue(text.substr(text.size() - end));
}

}  // namespace

bool isOpenHere(const std::string& path) {
    // The descriptor links hold resolved paths, so the given path is resolved before comparing.
    const std::filesystem::path target = std::filesystem::weakly_canonical(path);
    std::error_code error;
    // If the directory cannot be read, the loop is empty and the answer is false.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == target) return true;
    }
    return false;
}

// The patch is declared before tap, so it is already constructed when addTap uses it.
TapPatch::TapPatch() : tap(addTap(patch)) {}

void TapPatch::setFileName(const std::string& name) {
    JStringProperty property("fileName", JString(name));
    tap.updateProperty(property);
}

std::string TapPatch::fileName() {
    JArray properties = tap.getProperties();
    return dynamic_cast<JStringProperty&>(properties[0]).value.str();
}

void PrintTo(const JRecorder::Broadcast& broadcast, std::ostream* out) {
    *out << "output " << broadcast.output << " ";
    if (auto* text = std::get_if<std::string>(&broadcast.value))
        *out << shown(*text);
    else
        *out << formatJValue(broadcast.value);
}
