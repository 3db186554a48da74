#include "canvasserver/EditRequest.h"

#include <climits>

using json = nlohmann::ordered_json;

namespace {

// The field as the type asked for; false with the reason when it is
// missing or of another type.
bool textField(const json& body, const char* field, std::string& text, std::string& reason) {
    auto found = body.find(field);
    if (found == body.end() || !found->is_string()) {
        reason = std::string("\"") + field + "\" must be a string";
        return false;
    }
    text = found->get<std::string>();
    return true;
}

bool numberField(const json& body, const char* field, double& number, std::string& reason) {
    auto found = body.find(field);
    if (found == body.end() || !found->is_number()) {
        reason = std::string("\"") + field + "\" must be a number";
        return false;
    }
    number = found->get<double>();
    return true;
}

// A JSON number or string as the word the console would be given: a number
// bare, a string quoted.
bool wordField(const json& body, const char* field, JWord& word, std::string& reason) {
    auto found = body.find(field);
    if (found != body.end() && found->is_number_unsigned()) {
        word = JWord{std::to_string(found->get<unsigned long long>())};
        return true;
    }
    if (found != body.end() && found->is_number_integer()) {
        word = JWord{std::to_string(found->get<long long>())};
        return true;
    }
    if (found != body.end() && found->is_number()) {
        word = JWord{formatJValue(found->get<double>())};
        return true;
    }
    if (found != body.end() && found->is_string()) {
        word = JWord{found->get<std::string>(), true};
        return true;
    }
    reason = std::string("\"") + field + "\" must be a number or a string";
    return false;
}

bool valueField(const json& body, JValue& value, std::string& reason) {
    auto found = body.find("value");
    if (found != body.end() && found->is_number_integer()) {
        // Above what a long long holds, the number is unsigned.
        const bool beyond = found->is_number_unsigned() && found->get<unsigned long long>() > INT_MAX;
        long long number = beyond ? 0 : found->get<long long>();
        if (beyond || number < INT_MIN || number > INT_MAX) {
            reason = "\"value\" is out of the range of an integer";
            return false;
        }
        value = static_cast<int>(number);
        return true;
    }
    if (found != body.end() && found->is_number()) {
        value = found->get<double>();
        return true;
    }
    if (found != body.end() && found->is_string()) {
        value = found->get<std::string>();
        return true;
    }
    reason = "\"value\" must be a number or a string";
    return false;
}

}  // namespace

std::unique_ptr<PatchEdit> editOfRequest(const json& body, const JPatch& patch, std::string& name,
                                         std::string& reason) {
    std::string op, module, text;
    double x = 0, y = 0;
    JWord from, to, word;
    JValue value;
    if (!body.is_object() || !textField(body, "op", op, reason)) {
        if (!body.is_object()) reason = "the body must be a JSON object";
        return nullptr;
    }
    if (op == "move" && textField(body, "module", module, reason) && numberField(body, "x", x, reason) &&
        numberField(body, "y", y, reason))
        return moveEdit(module, x, y);
    if (op == "add" && textField(body, "class", text, reason) && numberField(body, "x", x, reason) &&
        numberField(body, "y", y, reason)) {
        name = freeModuleName(patch, text);
        return addModuleEdit(text, name, x, y);
    }
    if (op == "remove" && textField(body, "module", module, reason)) return removeModuleEdit(module);
    if ((op == "link" || op == "unlink") && textField(body, "from", from.text, reason) &&
        textField(body, "to", to.text, reason))
        return op == "link" ? linkEdit(from, to) : unlinkEdit(from, to);
    if (op == "property" && textField(body, "module", module, reason) &&
        textField(body, "name", text, reason) && wordField(body, "value", word, reason))
        return propertyEdit(module, text, word);
    if (op == "value" && textField(body, "module", module, reason) && valueField(body, value, reason))
        return valueEdit(module, value);
    if (reason.empty()) reason = "unknown operation '" + op + "'";
    return nullptr;
}
