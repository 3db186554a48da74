#pragma once

// A TCP port on 127.0.0.1 for a test's server, that no other test can be
// given meanwhile and no probe of a free port can take. It lies outside the
// kernel's range of ports that a bind to port 0 or a connect draws from, and
// this process holds a lock on it (a file of a folder that every test process
// shares) until it ends; it was free when it was given. Ports are never given
// back: a test process asks for a few.
int freePort();
