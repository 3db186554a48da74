#include "patch/PatchNote.h"

#include <algorithm>

#include "fundor/PatchFormat.h"

namespace {

constexpr std::string_view noteStart = "# note ";

}  // namespace

bool operator==(const PatchNote& a, const PatchNote& b) { return a.place == b.place && a.text == b.text; }

bool readNoteLine(std::string_view line, PatchNote& note) {
    if (line.substr(0, noteStart.size()) != noteStart) return false;
    std::vector<JWord> words;
    std::string ignored;
    if (!splitWords(line.substr(noteStart.size()), words, ignored) || words.size() != 5 || !words[4].quoted)
        return false;
    double* numbers[] = {&note.place.x, &note.place.y, &note.place.width, &note.place.height};
    for (size_t n = 0; n < 4; ++n)
        if (words[n].quoted || !readReal(words[n].text, *numbers[n])) return false;
    note.text = words[4].text;
    return isReadablePlace(note.place, ignored);
}

std::string noteLine(const PatchNote& note) {
    const PatchPlace& place = note.place;
    return std::string(noteStart) + coordinateWord(place.x) + " " + coordinateWord(place.y) + " " +
           coordinateWord(place.width) + " " + coordinateWord(place.height) + " " + quoteText(note.text) +
           "\n";
}

NamedNote* findNote(std::vector<NamedNote>& notes, const std::string& name) {
    auto found =
        std::find_if(notes.begin(), notes.end(), [&](const NamedNote& note) { return note.name == name; });
    return found == notes.end() ? nullptr : &*found;
}

std::set<std::string> noteNames(const std::vector<NamedNote>& notes) {
    std::set<std::string> names;
    for (const NamedNote& note : notes) names.insert(note.name);
    return names;
}

std::string freeNoteName(const std::set<std::string>& taken, size_t& from) {
    for (;; ++from) {
        std::string name = "note" + std::to_string(from);
        if (!taken.count(name)) {
            ++from;
            return name;
        }
    }
}
