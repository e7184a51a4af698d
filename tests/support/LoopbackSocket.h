#pragma once

// A TCP socket bound to a free loopback port and held until destruction, so no other
// program takes the port meanwhile. Refusing: never listens, so connections are refused.
// Silent: listens, so the kernel completes each handshake, but nobody ever answers.
class LoopbackSocket
{
public:
    enum Mode
    {
        Refusing,
        Silent
    };

    explicit LoopbackSocket(Mode mode);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // The bound port, or 0 when binding failed.
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
