#pragma once

// What the tests set and call of the host that is no part of the plug-in
// API: the sockets' settings and the listener observer, the debug log's
// sink, the class registry's refusals and records, and the saving and
// reading of an object's settings. The libraries that plug-ins link against
// keep these to themselves (host/sdk/host-only.map).

#include "fundor/JClassRegistry.h"
#include "fundor/JListenerObserver.h"
#include "fundor/JSocketSettings.h"
#include "hostside/JObjectContent.h"
#include "pictel/JDebugSink.h"
