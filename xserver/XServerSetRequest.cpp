// "/set?" requests: each assignment of the query stored in its output value
// and broadcast on its pin; the query itself is read by text/SetQuery.

#include <mutex>
#include <optional>
#include <string>

#include "XServer.h"
#include "XServerPinTable.h"
#include "basis/ValueKinds.h"
#include "text/SetQuery.h"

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
    if (auto assignment = xservertext::parseSetParameter(integerKind.id, parameter)) assign(*assignment);
}

void XServer::setRealValue(const char* parameter) {
    if (auto assignment = xservertext::parseSetParameter(realKind.id, parameter)) assign(*assignment);
}

void XServer::setStringValue(const char* parameter) {
    if (auto assignment = xservertext::parseSetParameter(textKind.id, parameter)) assign(*assignment);
}

void XServer::assign(const xservertext::SetAssignment& assignment) {
    {
        std::lock_guard<JCriticalSection> hold(valueLock);
        switch (assignment.kind) {
            case integerKind.id:
                outputInts[assignment.index] = assignment.integer;
                break;
            case realKind.id:
                outputReals[assignment.index] = assignment.real;
                break;
            case textKind.id:
                outputStrings[assignment.index] = JString(assignment.string);
                break;
        }
    }
    broadcast(xserverpins::tripleSize * assignment.index + xserverpins::triplePosition(assignment.kind));
}
