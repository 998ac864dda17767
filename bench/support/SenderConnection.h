#pragma once

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace corvantis::bench {

// An X connection of the benchmark's own beside the application's, from
// which messages come as from another program. Ends the benchmark when it
// cannot be opened.
class SenderConnection {
public:
    explicit SenderConnection(const char* bench) : connection_(xcb_connect(nullptr, &screen_))
    {
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "%s cannot open a second X connection\n", bench);
            std::exit(1);
        }
    }
    ~SenderConnection() { xcb_disconnect(connection_); }
    SenderConnection(const SenderConnection&) = delete;
    SenderConnection& operator=(const SenderConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    int screen() const { return screen_; }

private:
    int screen_ = 0;
    xcb_connection_t* connection_;
};

} // namespace corvantis::bench
