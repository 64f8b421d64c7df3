#pragma once

// A raw sender onto the transport's multicast group in the host scope, for tools that must write
// packets no conforming member would (floods, forged senders, malformed bytes). Loopback only: TTL 0,
// the loopback interface, and a source bound to 127.0.0.1, so nothing it sends leaves this machine.

#include "transportsettings.h"
#include "wirepacket.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

class GroupSender {
public:
    explicit GroupSender(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        int ttl = 0;
        in_addr loopback {};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr = loopback;
        int buffer = 4 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        if (::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0
            || ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) != 0
            || ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        destination_.sin_family = AF_INET;
        destination_.sin_port = htons(port);
        inet_pton(AF_INET, TransportGroupAddress, &destination_.sin_addr);
    }
    ~GroupSender()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    GroupSender(const GroupSender&) = delete;
    GroupSender& operator=(const GroupSender&) = delete;

    bool Ok() const { return fd_ >= 0; }

    // Sends raw bytes as one UDP datagram; true when the kernel took all of them.
    bool SendRaw(const std::string& bytes)
    {
        const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), 0,
            reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
        return sent == static_cast<ssize_t>(bytes.size());
    }

    // Sends one envelope "SENDER\BODY" and its terminating zero to slot on target, as a member would.
    bool SendDatagram(const std::string& workgroup, const std::string& target, const std::string& slot,
        const std::string& sender, const std::string& body)
    {
        std::string envelope = sender + '\\' + body;
        envelope += '\0';
        std::string packet;
        if (!EncodePacket(WirePacket {PacketKind::Datagram, workgroup, target, slot, envelope}, &packet))
            return false;
        return SendRaw(packet);
    }

private:
    int fd_ = -1;
    sockaddr_in destination_ {};
};
