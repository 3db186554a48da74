#pragma once

// The one header a plug-in includes: the module framework (JAddObj, pins and
// settings declared once, links, values, properties, REGISTER_MODULE), the
// drawing and the debug log, and the base library a module's members use
// (texts, arrays, threads, locks, sockets, exceptions, saved content).
//
// Threads and the patch lock
//
// A module is written as if one thread at a time called it: every call of
// the host into a module runs under one lock of the whole patch. The host's
// thread holds it for what it calls: the construction of the prototype and
// clone() as a library loads and a patch is read, readContent and
// writeContent, getProperties and updateProperty, engine() and access() of
// the values it sends (a patch's sources at start, the console, the canvas),
// draw() and paint(), close(), and the destructor. A thread of the module's
// own (a JThread built on it, whose run() runs there) holds no lock, and
// broadcast() takes the patch lock there for the whole delivery: the
// receivers' engine() and the senders' access() run on that thread, under
// it. repaint() and JComponent::debug() take no lock, from any thread.
//
// JThread::waitFor() and JThread::sleep() let go of the patch lock while
// they wait and take it back after, so a close() that waits for its thread
// to end while that thread waits to broadcast does not deadlock. Any other
// wait on the host's thread for a thread that may broadcast (a std::thread
// joined, a condition variable it signals) holds a JWaitOutsidePatch while
// it waits (fundor/JWaitOutsidePatch.h), or the two wait for each other for
// ever. A module's own locks are never held while it broadcasts, for the
// same reason.

#include "fundor/JArray.h"
#include "fundor/JAtomic.h"
#include "fundor/JCriticalSection.h"
#include "fundor/JException.h"
#include "fundor/JObject.h"
#include "fundor/JPersistence.h"
#include "fundor/JReference.h"
#include "fundor/JSocket.h"
#include "fundor/JString.h"
#include "fundor/JThread.h"
#include "fundor/JWaitOutsidePatch.h"
#include "pictel/JColor.h"
#include "pictel/JComponent.h"
#include "pictel/JGraphics.h"
#include "pictel/JRect.h"
#include "tarnel/JDataType.h"
#include "tarnel/JLinkObj.h"
#include "tarnel/JModuleObj.h"
#include "tarnel/JModuleThread.h"
#include "tarnel/JPin.h"
#include "tarnel/JPinRow.h"
#include "tarnel/JProperty.h"
#include "tarnel/JSetting.h"
#include "tarnel/JValue.h"
