#pragma once

#include <httplib.h>

// One accepted connection as an httplib stream, reads and writes bounded by a time-out.
class TSocketStream : public httplib::Stream
{
public:
    TSocketStream(socket_t sock, int timeoutMs) : m_sock(sock), m_timeoutMs(timeoutMs) {}

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_sock; }

    // Up to size bytes from the start of the connection without consuming them; fewer when
    // the peer sends less before the time-out.
    std::string Peek(size_t size) const;

private:
    bool wait(short events) const;

    socket_t m_sock;
    int m_timeoutMs;
};
