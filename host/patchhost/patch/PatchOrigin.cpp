#include "patch/PatchOrigin.h"

#include "patch/PatchDocument.h"
#include "patch/PatchWriter.h"

namespace {

int pinOf(JPatch& patch, const PatchPin& pin, bool isOutput) {
    JModuleObj* module = patch.find(pin.module);
    if (!module) return -1;
    return isOutput ? JPatch::findOutput(*module, pin.pin) : JPatch::findInput(*module, pin.pin);
}

}  // namespace

void keepOrigin(PatchDocument& document, PatchSource source) {
    PatchOrigin origin;
    const std::vector<PatchSourceLine>& lines = source.lines();
    for (size_t n = 0; n < lines.size(); ++n) {
        if (!lines[n].statement) continue;
        if (auto* statement = std::get_if<PatchModule>(&*lines[n].statement)) {
            JModuleObj* module = document.patch.find(statement->name);
            if (!module) continue;
            ReadModule read{module->className(), n, placeOf(*module), {}};
            JOutputStream content;
            std::string refused;
            // A content that cannot be saved fails the save itself.
            moduleContent(document, *module, content, refused);
            for (const auto& [key, value] : content.entries()) read.content[key] = value;
            origin.modules[statement->name] = std::move(read);
        } else if (auto* link = std::get_if<PatchLink>(&*lines[n].statement)) {
            origin.links.push_back({n, link->from.module, pinOf(document.patch, link->from, true),
                                    link->to.module, pinOf(document.patch, link->to, false)});
        }
    }
    origin.source = std::move(source);
    document.origin = std::move(origin);
}
