#include "tarnel/JLinkObj.h"

#include "hostside/GuardedCalls.h"
#include "tarnel/JModuleObj.h"

void JLinkObj::access(const JDataType& data) {
    // A sender that throws leaves the receiver's storage as it was; nothing
    // is thrown into the receiver's own code.
    guardModuleCall(*from, {"access", PluginCall::Pin::output, output},
                    [&] { from->access(output, *this, data); });
}
