// kelbo-flood: floods a room and every computer's control slot with a mix of valid, malformed, oversize
// and unknown packets at a fixed rate for a bounded time, on the host scope only. It prints one JSON
// line with what it sent, so that a test can report the rate it reached.

#include "groupsender.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    std::uint16_t port = 0;
    std::string workgroup;
    std::string room; // the room's chat slot, the host's name
    std::vector<std::string> computers; // named targets besides "*"
    long rate = 20000; // datagrams a second
    double seconds = 10;
    long joinNames = 0; // distinct joining names cycle through this many; 0: every join a new name
};

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start)
            out.push_back(text.substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

bool Parse(int argc, char** argv, Options* options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--port")
            options->port = static_cast<std::uint16_t>(std::atoi(value.c_str()));
        else if (key == "--workgroup")
            options->workgroup = value;
        else if (key == "--room")
            options->room = value;
        else if (key == "--computers")
            options->computers = Split(value);
        else if (key == "--rate")
            options->rate = std::atol(value.c_str());
        else if (key == "--seconds")
            options->seconds = std::atof(value.c_str());
        else if (key == "--join-names")
            options->joinNames = std::atol(value.c_str());
        else
            return false;
    }
    // Bounded by construction: a flood always stops by itself within a minute.
    return options->port != 0 && !options->workgroup.empty() && !options->room.empty() && options->rate > 0
        && options->rate <= 200000 && options->seconds > 0 && options->seconds <= 60;
}

// The kinds of packet in one cycle of the mix.
enum class Kind {
    Text, // a text from a sender unknown to the room, consistent with its envelope
    Draw, // a drawing command from an unknown sender
    Join, // a join of a new name, in its own name
    UnknownBody, // a body of a kind no rule knows
    StatusQuery, // "?Cond" to every computer's control slot
    StatusAnswer, // "!Host" from a computer nobody asked
    ControlJunk, // an unknown body on the control slot
    NoBackslash, // an envelope without the sender's backslash
    LongText, // a text body far over the receivers' 255 bytes
    BadMagic,
    BadLengths, // a header whose lengths disagree with the packet's size
    Truncated,
    Oversize, // a UDP datagram larger than any packet the transport accepts
    UnknownPacketKind,
};

constexpr Kind Mix[] = {Kind::Text, Kind::Draw, Kind::Text, Kind::StatusQuery, Kind::UnknownBody, Kind::Text,
    Kind::BadMagic, Kind::Draw, Kind::StatusAnswer, Kind::NoBackslash, Kind::Text, Kind::BadLengths,
    Kind::Join, Kind::ControlJunk, Kind::LongText, Kind::Truncated, Kind::Oversize, Kind::UnknownPacketKind,
    Kind::Text, Kind::Draw};
constexpr std::size_t MixSize = sizeof Mix / sizeof Mix[0];

class Flood {
public:
    explicit Flood(const Options& options)
        : options_(options)
        , sender_(options.port)
    {
        targets_.push_back("*");
        for (const std::string& c : options.computers)
            targets_.push_back(c);
        std::string valid;
        EncodePacket(WirePacket {PacketKind::Datagram, options.workgroup, "*", options.room, "F\\x"}, &valid);
        badLengths_ = valid + "trailing";
        truncated_ = valid.substr(0, valid.size() - 2);
        unknownKind_ = valid;
        unknownKind_[5] = 9;
        badMagic_ = "NOPE" + valid.substr(4);
        oversize_.assign(MaxWirePacketBytes + 100, 'O');
        longText_.assign(3000, 'L');
    }

    bool Ok() const { return sender_.Ok(); }

    bool SendOne(std::uint64_t n)
    {
        const Kind kind = Mix[n % MixSize];
        const std::string& target = targets_[(n / MixSize) % targets_.size()];
        const std::string name = "F" + std::to_string(n % 100000);
        const std::string& wg = options_.workgroup;
        const std::string& room = options_.room;
        switch (kind) {
        case Kind::Text:
            return sender_.SendDatagram(
                wg, target, room, name, "T" + name + "\\flood " + std::to_string(n) + "\r\n");
        case Kind::Draw:
            return sender_.SendDatagram(wg, target, room, name,
                "D:1:1:255:" + std::to_string(n % 249) + ":" + std::to_string(n % 137) + ":10:10");
        case Kind::Join: {
            const std::uint64_t j = n / MixSize;
            const std::string joiner = "J"
                + std::to_string(
                    options_.joinNames > 0 ? j % static_cast<std::uint64_t>(options_.joinNames) : j);
            return sender_.SendDatagram(wg, target, room, joiner, "+" + joiner);
        }
        case Kind::UnknownBody:
            return sender_.SendDatagram(wg, target, room, name, "Zunknown " + std::to_string(n));
        case Kind::StatusQuery:
            return sender_.SendDatagram(wg, target, "SYS", name, "?Cond");
        case Kind::StatusAnswer:
            return sender_.SendDatagram(wg, target, "SYS", name, "!Host");
        case Kind::ControlJunk:
            return sender_.SendDatagram(wg, target, "SYS", name, "?Cond " + std::to_string(n));
        case Kind::NoBackslash: {
            std::string packet;
            const std::string slot = (n / MixSize) % 2 == 0 ? room : "SYS";
            EncodePacket(
                WirePacket {PacketKind::Datagram, wg, target, slot, std::string("no sender", 10)}, &packet);
            return sender_.SendRaw(packet);
        }
        case Kind::LongText:
            return sender_.SendDatagram(wg, target, room, name, "T" + name + "\\" + longText_ + "\r\n");
        case Kind::BadMagic:
            return sender_.SendRaw(badMagic_);
        case Kind::BadLengths:
            return sender_.SendRaw(badLengths_);
        case Kind::Truncated:
            return sender_.SendRaw(truncated_);
        case Kind::Oversize:
            return sender_.SendRaw(oversize_);
        case Kind::UnknownPacketKind:
            return sender_.SendRaw(unknownKind_);
        }
        return false;
    }

private:
    Options options_;
    GroupSender sender_;
    std::vector<std::string> targets_;
    std::string badLengths_;
    std::string truncated_;
    std::string unknownKind_;
    std::string badMagic_;
    std::string oversize_;
    std::string longText_;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, &options)) {
        std::fprintf(stderr,
            "usage: kelbo-flood --port P --workgroup W --room HOST [--computers A,B] [--rate N<=200000] "
            "[--seconds S<=60] [--join-names N]\n");
        return 2;
    }
    Flood flood(options);
    if (!flood.Ok()) {
        std::fprintf(stderr, "kelbo-flood: cannot open the loopback multicast socket\n");
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto limit = std::chrono::duration<double>(options.seconds);
    std::uint64_t sent = 0;
    std::uint64_t failed = 0;
    std::uint64_t n = 0;
    for (;;) {
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        if (elapsed >= limit)
            break;
        const auto due = static_cast<std::uint64_t>(elapsed.count() * static_cast<double>(options.rate));
        for (; n < due; ++n) {
            if (flood.SendOne(n))
                ++sent;
            else
                ++failed;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("{\"attempted\":%llu,\"sent\":%llu,\"failed\":%llu,\"seconds\":%.3f,\"rate\":%.0f}\n",
        static_cast<unsigned long long>(n), static_cast<unsigned long long>(sent),
        static_cast<unsigned long long>(failed), seconds, static_cast<double>(sent) / seconds);
    return 0;
}
