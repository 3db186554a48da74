#pragma once

// The one header a plug-in includes: the module framework (JAddObj, pins and
// settings declared once, links, values, properties, REGISTER_MODULE), the
// drawing and the debug log, and the base library a module's members use
// (texts, arrays, threads, locks, sockets, exceptions, saved content).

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
