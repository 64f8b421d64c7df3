// Figures of the transport on loopback (host scope, a port and workgroup of its own): datagrams per
// second next to raw UDP, what a burst loses to a reader on a 100 ms tick, and the latency from send
// to readable next to raw UDP's. Prints figures; asserts nothing.

#include "udpmailslots.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Every datagram in all three measurements carries this many bytes, well under the 2048-byte raw
// receive buffer and the 63000-byte slot buffers.
constexpr std::uint32_t DatagramBytes = 200;

// Floating-point seconds keep Measure's rate precise below a second; Micros does the same in
// microseconds for the latency samples.
double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}
double Micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Two endpoints with the same workgroup and port but different computer names, so the sender
// reaches the receiver by its name BENCH2; construction exits the process on any failure, so no
// measurement runs on a half-opened pair.
struct Pair {
    UdpMailslots sender;
    UdpMailslots receiver;
    // slot is the receiver's read handle and write is the sender's handle to that slot; both stay
    // InvalidSlotHandle until the constructor opens them.
    SlotHandle slot = InvalidSlotHandle;
    SlotHandle write = InvalidSlotHandle;

    // The workgroup comes from the process id, e.g. pid 123456 gives "BENCH3456", so runs whose
    // pids differ modulo 10000 use separate groups.
    explicit Pair(std::uint16_t port)
        : sender(TransportSettings {
            "BENCH1", "BENCH" + std::to_string(getpid() % 10000), NetworkScope::Host, "", port})
        , receiver(TransportSettings {
              "BENCH2", "BENCH" + std::to_string(getpid() % 10000), NetworkScope::Host, "", port})
    {
        std::string error;
        // Short-circuit order: if the sender fails, the receiver is never started, and error holds
        // the message of whichever start failed.
        if (!sender.Start(&error) || !receiver.Start(&error)) {
            std::fprintf(stderr, "cannot start the transport: %s\n", error.c_str());
            std::exit(1);
        }
        slot = receiver.CreateMailslot("\\\\.\\mailslot\\BENCH", 0, 0);
        // The sender opens the slot by the receiver's computer name and the same slot name BENCH
        // that the receiver created.
        write = sender.CreateFile("\\\\BENCH2\\mailslot\\BENCH");
        if (slot == InvalidSlotHandle || write == InvalidSlotHandle) {
            std::fprintf(stderr, "cannot open the bench slot\n");
            std::exit(1);
        }
    }
    bool Send(const std::string& bytes)
    {
        std::uint32_t written = 0;
        // Success is WriteFile's result alone; the written count is discarded.
        return sender.WriteFile(write, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written);
    }
    // Reads everything waiting, as the endpoint's poll does; returns how many it read.
    std::uint64_t Drain(std::vector<char>& buffer)
    {
        std::uint64_t read = 0;
        std::uint32_t nextSize = 0;
        std::uint32_t count = 0;
        std::uint32_t got = 0;
        // Stops when GetMailslotInfo fails or reports no waiting message; a failed ReadFile is not
        // counted, but the loop keeps polling.
        while (receiver.GetMailslotInfo(slot, &nextSize, &count) && nextSize != MailslotNoMessage) {
            if (receiver.ReadFile(slot, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got)) {
                ++read;
            }
        }
        return read;
    }
};

// Two plain UDP sockets on 127.0.0.1: the floor under any transport on this machine.
struct RawUdp {
    // Both descriptors stay -1 until the constructor opens them.
    int rx = -1;
    int tx = -1;
    sockaddr_in to {};
    RawUdp()
    {
        rx = socket(AF_INET, SOCK_DGRAM, 0);
        tx = socket(AF_INET, SOCK_DGRAM, 0);
        // The raw receiver gets the transport's receive buffer size, so lost counts compare under
        // equal buffering.
        int size = UdpMailslots::ReceiveBufferBytes;
        setsockopt(rx, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // to holds port 0 here, so bind picks a free port; getsockname then writes that port back
        // into to, which becomes tx's destination, so the bind must come first.
        bind(rx, reinterpret_cast<sockaddr*>(&to), sizeof to);
        socklen_t length = sizeof to;
        getsockname(rx, reinterpret_cast<sockaddr*>(&to), &length);
    }
    ~RawUdp()
    {
        close(rx);
        close(tx);
    }
    bool Send(const std::string& bytes)
    {
        // sendto returns the bytes sent or -1, so any positive result counts as sent.
        return sendto(tx, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to)
            > 0;
    }
};

// Sends count datagrams as fast as send goes while read() counts what arrived; the rate is what
// arrived per second until the last arrival (waiting for stragglers ends after 200 ms of quiet).
template <typename SendFn, typename ReadFn>
std::pair<double, std::uint64_t> Measure(std::uint64_t count, SendFn send, ReadFn readCount)
{
    // The clock starts before the first send, so the rate covers sending and receiving together.
    auto start = Clock::now();
    for (std::uint64_t i = 0; i < count; ++i) {
        send();
    }
    std::uint64_t last = readCount();
    auto lastMove = Clock::now();
    // Polls every 200 µs until all count arrived or 200 ms pass with no change; e.g. if 199000 of
    // 200000 arrive and then nothing moves, it returns 199000 and times up to that last change,
    // excluding the quiet wait.
    while (last < count && Clock::now() - lastMove < std::chrono::milliseconds(200)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (std::uint64_t now = readCount(); now != last) {
            last = now;
            lastMove = Clock::now();
        }
    }
    return {static_cast<double>(last) / Seconds(lastMove - start), last};
}

// Transport and raw UDP run in separate scopes, so each endpoint or socket pair closes before the
// next opens, and the same port is free again for Burst and Latency.
void Throughput(std::uint16_t port, std::uint64_t count)
{
    const std::string datagram(DatagramBytes, 'd');
    std::pair<double, std::uint64_t> transport;
    {
        Pair pair(port);
        std::atomic<bool> done {false};
        std::atomic<std::uint64_t> read {0};
        // The reader drains continuously, sleeping 100 µs only after an empty pass, and adds each
        // pass to the atomic count that Measure polls.
        std::thread reader([&] {
            std::vector<char> buffer(63000);
            while (!done) {
                std::uint64_t got = pair.Drain(buffer);
                read += got;
                if (got == 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            }
        });
        transport = Measure(
            count, [&] { pair.Send(datagram); }, [&] { return read.load(); });
        // The reader may still be inside a Drain; join waits for it, and anything it counts now no
        // longer affects the result.
        done = true;
        reader.join();
    }
    std::pair<double, std::uint64_t> raw;
    {
        RawUdp udp;
        std::atomic<bool> done {false};
        std::atomic<std::uint64_t> read {0};
        std::thread reader([&] {
            char buffer[2048];
            while (!done) {
                // MSG_DONTWAIT keeps recv from blocking, so the loop can still see done.
                if (recv(udp.rx, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
                    ++read;
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            }
        });
        raw = Measure(
            count, [&] { udp.Send(datagram); }, [&] { return read.load(); });
        done = true;
        reader.join();
    }
    std::printf("throughput, %llu datagrams of %u bytes sent back to back, one sender to one slot:\n",
        static_cast<unsigned long long>(count), DatagramBytes);
    std::printf("  transport: %10.0f datagrams/s  (%llu read, %llu lost)\n", transport.first,
        static_cast<unsigned long long>(transport.second),
        static_cast<unsigned long long>(count - transport.second));
    std::printf("  raw UDP:   %10.0f datagrams/s  (%llu read, %llu lost)\n", raw.first,
        static_cast<unsigned long long>(raw.second), static_cast<unsigned long long>(count - raw.second));
}

// A thread sends all count datagrams back to back while this thread reads on at most 10 ticks of
// 100 ms, about one second, stopping early once everything is read.
void Burst(std::uint16_t port, std::uint64_t count)
{
    Pair pair(port);
    const std::string datagram(DatagramBytes, 'b');
    std::vector<char> buffer(63000);
    std::uint64_t read = 0;
    std::thread sender([&] {
        for (std::uint64_t i = 0; i < count; ++i) {
            pair.Send(datagram);
        }
    });
    // The reader wakes only every 100 ms, as the endpoint's poll timer does.
    for (int tick = 0; tick < 10 && read < count; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Each tick empties the slot completely.
        read += pair.Drain(buffer);
    }
    sender.join();
    // Read after join, so the receiver's counters include the whole burst.
    TransportCounters counters = pair.receiver.Counters();
    std::printf("burst of %llu back-to-back %u-byte datagrams, slot read on a 100 ms tick:\n",
        static_cast<unsigned long long>(count), DatagramBytes);
    std::printf("  read %llu, lost %llu (slot buffer full: %llu, never reached the receiver: %llu)\n",
        static_cast<unsigned long long>(read), static_cast<unsigned long long>(count - read),
        static_cast<unsigned long long>(counters.droppedBufferFull),
        static_cast<unsigned long long>(count - counters.datagramsDelivered - counters.droppedBufferFull));
}

// One datagram at a time: each sample times a send until the datagram is readable, then clears the
// slot before the next.
void Latency(std::uint16_t port, int samples)
{
    const std::string datagram(DatagramBytes, 'l');
    std::vector<double> transport;
    {
        Pair pair(port);
        std::vector<char> buffer(63000);
        for (int i = 0; i < samples; ++i) {
            auto start = Clock::now();
            pair.Send(datagram);
            std::uint32_t nextSize = MailslotNoMessage;
            std::uint32_t waiting = 0;
            // A busy spin without sleeping, so the sample shows the transport's delay rather than
            // a sleep's granularity; if GetMailslotInfo fails, the loop ends and the sample is
            // still recorded.
            while (pair.receiver.GetMailslotInfo(pair.slot, &nextSize, &waiting)
                && nextSize == MailslotNoMessage) { }
            transport.push_back(Micros(Clock::now() - start));
            // Emptying the slot means the next sample's spin cannot end on this datagram.
            pair.Drain(buffer);
        }
    }
    std::vector<double> raw;
    {
        RawUdp udp;
        char buffer[2048];
        for (int i = 0; i < samples; ++i) {
            auto start = Clock::now();
            udp.Send(datagram);
            // A blocking recv, so each raw sample runs until the datagram is received rather than
            // merely readable.
            recv(udp.rx, buffer, sizeof buffer, 0);
            raw.push_back(Micros(Clock::now() - start));
        }
    }
    // values is taken by value, so sorting leaves the sample vectors untouched.
    auto percentile = [](std::vector<double> values, double p) {
        std::sort(values.begin(), values.end());
        // The index truncates: with 5000 samples, p99 picks index 4949 (0.99 × 4999 = 4949.01) and
        // the median picks 2499.
        return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
    };
    std::printf("latency, send to readable, %d samples of %u bytes:\n", samples, DatagramBytes);
    std::printf("  transport: median %7.1f us, p99 %7.1f us\n", percentile(transport, 0.5),
        percentile(transport, 0.99));
    std::printf("  raw UDP:   median %7.1f us, p99 %7.1f us\n", percentile(raw, 0.5), percentile(raw, 0.99));
}

} // namespace

int main(int argc, char** argv)
{
    // An optional first argument replaces the 200000 datagrams of the throughput run; std::stoull
    // throws on text that starts with no number.
    std::uint64_t count = argc > 1 ? std::stoull(argv[1]) : 200000;
    // A port in 20000..59999 derived from the pid, shared by all three runs, each of which closes
    // its endpoints before the next starts.
    auto port = static_cast<std::uint16_t>(20000 + getpid() % 40000);
    Throughput(port, count);
    Burst(port, 5000);
    Latency(port, 5000);
    return 0;
}
