#pragma once

#include <httplib.h>

// The gateway's HTTP server: one request per connection. Requests whose method is not HEAD,
// GET or POST (unknown ones included, which the library itself would refuse) never reach the
// handlers: they get 200 without body and without the gateway's headers.
class TGatewayServer : public httplib::Server
{
public:
    static constexpr int ReadTimeoutMs = 5000;

private:
    bool process_and_close_socket(socket_t sock) override;
};
