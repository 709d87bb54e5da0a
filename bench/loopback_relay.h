#pragma once

#include <functional>

// What the loopback links of the benchmarks share: a listener on 127.0.0.1 that joins every
// connection it accepts to another port of 127.0.0.1, both ends without Nagle's delay.

// Listens on 127.0.0.1:`listenPort`, prints "ready" once it does, and for each connection
// accepted runs `carry(number, client, server)` on a thread of its own, `number` counting the
// connections in the order they were accepted from 1, `server` being a new connection to
// 127.0.0.1:`targetPort`; both are closed once `carry` returns. A client whose server cannot
// be reached is closed at once. Runs until the process is killed; returns 1, after saying why
// on stderr as `program`, when it cannot listen.
int RunLoopbackRelay(int listenPort, int targetPort, const char* program,
                     std::function<void(long number, int client, int server)> carry);
