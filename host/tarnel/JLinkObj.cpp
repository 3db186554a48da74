/*
 * Forwards a receiver's request to the sending module's access(), naming the output.
 */
#include "tarnel/JLinkObj.h"

#include "tarnel/JModuleObj.h"

void JLinkObj::access(const JDataType& data) { from->access(output, *this, data); }
