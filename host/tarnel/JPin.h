#pragma once

#include <optional>
#include <string>
#include <utility>

#include "tarnel/JDataType.h"
#include "tarnel/JPinRow.h"

// One pin of a module, declared once (JModuleObj::declarePins): its tag, the
// kind of value it carries (JIntegerData::id, JRealData::id, JStringData::id)
// and the row of the face it sits on. A pin without a row sits in the
// default one: inputs along the left face, outputs along the right.
struct JPin {
    JPin(std::string tag, int kind) : tag(std::move(tag)), kind(kind) {}
    JPin(std::string tag, int kind, PinRow row) : tag(std::move(tag)), kind(kind), row(row) {}

    std::string tag;
    int kind;
    std::optional<PinRow> row;
};
