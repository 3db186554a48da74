/* A bare sequential HTTP server on 127.0.0.1, the measure that the XServer is
 * held against: one client at a time, one request per connection, the reply
 * "/i" gives with no values set. How it treats its listener while it serves
 * is the one thing that differs between its modes:
 *   keep-listener      listens all the time;
 *   shutdown-relisten  stops its listener with shutdown() while it serves
 *                      (connects are refused at once, as with no listener),
 *                      then calls listen() again on the same socket before
 *                      it closes the connection: no bind per request;
 *   rebind             closes its listener while it serves and binds a new
 *                      one after each reply, after closing the connection.
 * Usage: bare-loop MODE PORT. Runs until it is killed. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static const char reply[] = "0,0,0,0,0,0,0,0,0,0";

/* A listener that stays open takes a burst as nginx does (its default
 * backlog); one closed while it serves refuses what comes meanwhile. */
static const int keptBacklog = 511;

static int openListener(int port, int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, (struct sockaddr*)&address, sizeof address) != 0 || listen(fd, backlog) != 0) {
        perror("bare-loop: listener");
        exit(1);
    }
    return fd;
}

/* Reads until two line breaks in a row, as the XServer does, then answers. */
static void serve(int connection) {
    char buffer[10000];
    int lineBreaks = 0;
    for (;;) {
        ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        for (ssize_t k = 0; k < got; ++k) {
            lineBreaks = (buffer[k] == '\r' || buffer[k] == '\n') ? lineBreaks + 1 : 0;
            if (lineBreaks == 2) {
                send(connection, reply, sizeof reply - 1, MSG_NOSIGNAL);
                return;
            }
        }
    }
}

/* Takes what the client sent and nobody read, so the close is a clean end of
 * stream and not a reset, as the host's sockets do. */
static void closeConnection(int connection) {
    char buffer[4096];
    while (recv(connection, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    close(connection);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bare-loop keep-listener|shutdown-relisten|rebind PORT\n");
        return 2;
    }
    const char* mode = argv[1];
    int port = atoi(argv[2]);
    int keep = strcmp(mode, "keep-listener") == 0;
    int relisten = strcmp(mode, "shutdown-relisten") == 0;
    if (!keep && !relisten && strcmp(mode, "rebind") != 0) {
        fprintf(stderr, "bare-loop: unknown mode %s\n", mode);
        return 2;
    }
    int listener = openListener(port, keep ? keptBacklog : 1);
    for (;;) {
        int connection = accept(listener, NULL, NULL);
        if (connection < 0) continue;
        if (relisten) shutdown(listener, SHUT_RDWR);
        if (!keep && !relisten) close(listener);
        serve(connection);
        if (relisten && listen(listener, 1) != 0) {
            perror("bare-loop: listen again");
            return 1;
        }
        closeConnection(connection);
        if (!keep && !relisten) listener = openListener(port, 1);
    }
}
