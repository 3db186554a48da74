#pragma once

#include <string>

#include "SequentialClient.h"

// Several sequential clients (SequentialClient.h) at once, each on a thread
// of its own, all against one server: their requests together, and the time
// from the first start to the last end.
SequentialRun runConcurrentClients(int port, const std::string& request, int clients, int requestsEach);
