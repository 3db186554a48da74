// "/set?" requests: each assignment of the query stored in its output value
// and broadcast on its pin; the query itself is read by text/SetQuery.

#include <mutex>
#include <optional>
#include <string>

#include "XServer.h"
#include "XServerPinTable.h"
#include "tarnel/JDataType.h"
#include "text/SetQuery.h"

namespace {

// The data kind of the output pins that a kind of assignment sets.
int dataKind(xservertext::SetKind kind) {
    if (kind == xservertext::SetKind::integer) return JIntegerData::id;
    if (kind == xservertext::SetKind::real) return JRealData::id;
    return JStringData::id;
}

}  // namespace

void XServer::applySetRequest() {
    std::string path;
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        path = requestedUrl.str();
    }
    // Read from a copy: a broadcast that brings a new request path cannot
    // move the text under the parser.
    for (const xservertext::SetAssignment& assignment : xservertext::parseSetQuery(path)) assign(assignment);
}

void XServer::setIntValue(const char* parameter) {
    if (auto assignment = xservertext::parseSetParameter(xservertext::SetKind::integer, parameter))
        assign(*assignment);
}

void XServer::setRealValue(const char* parameter) {
    if (auto assignment = xservertext::parseSetParameter(xservertext::SetKind::real, parameter))
        assign(*assignment);
}

void XServer::setStringValue(const char* parameter) {
    if (auto assignment = xservertext::parseSetParameter(xservertext::SetKind::string, parameter))
        assign(*assignment);
}

void XServer::assign(const xservertext::SetAssignment& assignment) {
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        switch (assignment.kind) {
            case xservertext::SetKind::integer:
                outputInts[assignment.index] = assignment.integer;
                break;
            case xservertext::SetKind::real:
                outputReals[assignment.index] = assignment.real;
                break;
            case xservertext::SetKind::string:
                outputStrings[assignment.index] = JString(assignment.string);
                break;
        }
    }
    broadcast(xserverpins::tripleSize * assignment.index +
              xserverpins::triplePosition(dataKind(assignment.kind)));
}
