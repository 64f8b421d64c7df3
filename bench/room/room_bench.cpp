// Figures of a room of real members: a host and ten guests, each a kelbo-peer process on the host scope
// (a port and workgroup of this run's own). Prints, asserts nothing.
//
//  1. Relay throughput. Guest G01 is fed chat lines on its standard input at rising rates; the host
//     takes every text body, logs it and sends it on to every guest. Counted from the members' own
//     events: the lines the host took, the datagrams the guests received, what was lost before and
//     after the host, and the CPU time every process spent.
//  2. End-to-end delay of a chat line, from the moment G01 is handed the line to the moment another
//     member prints it, next to what the 100 ms poll ticks alone account for.

#include "vrnetmail.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PollTickMs = vrNetMail::PollIntervalMs;
constexpr std::size_t LineBytes = 48; // a chat line of ordinary length

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}
double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The members running now, so that a run that gives up leaves none behind.
std::vector<pid_t> running;

[[noreturn]] void Die(const std::string& message)
{
    std::fprintf(stderr, "kelbo-room-bench: %s\n", message.c_str());
    for (const pid_t pid : running)
        kill(pid, SIGKILL);
    std::exit(1);
}

// The value of "key":"..." or "key":123 in one compact JSON line of kelbo-peer. The names and texts of
// this benchmark are plain ASCII without quotes or backslashes, so no escape can occur in them.
std::string_view Field(std::string_view line, std::string_view key)
{
    std::string pattern = "\"";
    pattern += key;
    pattern += "\":";
    const std::size_t at = line.find(pattern);
    if (at == std::string_view::npos)
        return {};
    std::size_t begin = at + pattern.size();
    if (begin < line.size() && line[begin] == '"') {
        ++begin;
        const std::size_t end = line.find('"', begin);
        return end == std::string_view::npos ? std::string_view {} : line.substr(begin, end - begin);
    }
    std::size_t end = begin;
    while (end < line.size() && line[end] != ',' && line[end] != '}')
        ++end;
    return line.substr(begin, end - begin);
}

// A chat line of LineBytes bytes that starts with tag, so that every line sent is distinct.
std::string ChatLine(const std::string& tag)
{
    std::string line = tag + ' ';
    line.resize(std::max(LineBytes, line.size()), '.');
    return line;
}

// The whole of a small file under /proc; empty when it cannot be read.
std::string ReadProcFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// The blank-separated words of a line.
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            words.emplace_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// CPU time a process has spent so far, all its threads, in seconds.
double CpuSeconds(pid_t pid)
{
    const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // After the command come the state (field 3) and fields 4 on; utime and stime are fields 14 and 15.
    const std::vector<std::string> fields = Words(std::string_view(stat).substr(close + 1));
    if (fields.size() < 13)
        return 0;
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// UDP datagrams the kernel dropped for a full socket receive buffer, machine-wide, since boot.
unsigned long long KernelUdpReceiveBufferErrors()
{
    const std::string snmp = ReadProcFile("/proc/net/snmp");
    std::vector<std::string> header;
    std::size_t at = 0;
    while (at < snmp.size()) {
        const std::size_t end = std::min(snmp.find('\n', at), snmp.size());
        const std::string_view line = std::string_view(snmp).substr(at, end - at);
        at = end + 1;
        if (line.rfind("Udp: ", 0) != 0)
            continue;
        if (header.empty()) {
            header = Words(line);
            continue;
        }
        const std::vector<std::string> values = Words(line);
        for (std::size_t i = 0; i < header.size() && i < values.size(); ++i)
            if (header[i] == "RcvbufErrors")
                return std::stoull(values[i]);
        break;
    }
    return 0;
}

// One kelbo-peer process: its standard input written without blocking the benchmark, its standard
// output read a line at a time.
class Peer {
public:
    Peer(const std::string& program, const std::string& name, const std::vector<std::string>& args)
        : name_(name)
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            Die("cannot make pipes");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> all {program, "--json", "--name", name};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (error != 0) {
            pid_ = -1;
            Die("cannot start " + program + ": " + std::strerror(error));
        }
        running.push_back(pid_);
        input_ = in[1];
        output_ = out[0];
        fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
        fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
    }
    ~Peer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            Forget();
        }
        if (input_ >= 0)
            ::close(input_);
        if (output_ >= 0)
            ::close(output_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    const std::string& Name() const { return name_; }
    pid_t Pid() const { return pid_; }
    int Output() const { return output_; }
    int Input() const { return input_; }
    bool InputPending() const { return written_ < pending_.size(); }

    // Queues one line for standard input and writes as much as the pipe takes now.
    void Send(const std::string& line)
    {
        pending_ += line;
        pending_ += '\n';
        Flush();
    }
    void Flush()
    {
        while (InputPending() && input_ >= 0) {
            const ssize_t n = ::write(input_, pending_.data() + written_, pending_.size() - written_);
            if (n <= 0)
                break;
            written_ += static_cast<std::size_t>(n);
        }
        if (written_ == pending_.size()) {
            pending_.clear();
            written_ = 0;
        }
    }
    // Ends standard input: the member leaves its room and exits.
    void CloseInput()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }
    // Reads whatever waits and hands out every complete line; false at the end of output.
    bool Read(const std::function<void(std::string_view)>& onLine)
    {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EINTR;
            buffer_.append(chunk, static_cast<std::size_t>(n));
            std::size_t start = 0;
            std::size_t end;
            while ((end = buffer_.find('\n', start)) != std::string::npos) {
                onLine(std::string_view(buffer_).substr(start, end - start));
                start = end + 1;
            }
            buffer_.erase(0, start);
        }
    }
    // Waits for the process to end by itself; kills it after timeoutMs.
    void Reap(int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pid_ > 0 && Clock::now() < deadline) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                Forget();
                return;
            }
            usleep(10000);
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            Forget();
        }
    }

private:
    void Forget()
    {
        running.erase(std::remove(running.begin(), running.end(), pid_), running.end());
        pid_ = -1;
    }

    std::string name_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::size_t written_ = 0; // bytes of pending_ already in the pipe
    std::string buffer_;
};

// The room: peers_[0] is the host, peers_[1..] the guests G01, G02, ...
class Room {
public:
    using LineHandler = std::function<void(std::size_t peer, std::string_view line, Clock::time_point at)>;

    Room(std::string program, int guests)
        : program_(std::move(program))
        , guests_(guests)
    {
        const auto port = 20000 + static_cast<unsigned>(getpid()) * 7919u % 40000u;
        network_ = "host:" + std::to_string(port);
        workgroup_ = "RB" + std::to_string(getpid() % 1000000);
    }

    const std::string& Network() const { return network_; }
    std::size_t Size() const { return peers_.size(); }
    Peer& At(std::size_t i) { return *peers_[i]; }
    Peer& Host() { return *peers_[0]; }
    Peer& Guest(int k) { return *peers_[static_cast<std::size_t>(k)]; } // 1-based

    void SetHandler(LineHandler handler) { handler_ = std::move(handler); }

    // Waits up to timeoutMs for output or for room in a pipe with input pending, and handles it.
    void Pump(int timeoutMs)
    {
        // Each peer's output, then its input (a negative descriptor, which poll skips, when nothing
        // waits to be written).
        std::vector<pollfd> fds;
        for (auto& p : peers_)
            fds.push_back(pollfd {p->Output(), POLLIN, 0});
        for (auto& p : peers_)
            fds.push_back(pollfd {p->InputPending() ? p->Input() : -1, POLLOUT, 0});
        if (::poll(fds.data(), fds.size(), timeoutMs) <= 0)
            return;
        for (std::size_t i = 0; i < peers_.size(); ++i) {
            if (fds[peers_.size() + i].revents & (POLLOUT | POLLERR))
                peers_[i]->Flush();
            if (fds[i].revents & (POLLIN | POLLHUP)) {
                const bool open = peers_[i]->Read([&](std::string_view line) {
                    if (handler_)
                        handler_(i, line, Clock::now());
                });
                if (!open && !ending_)
                    Die(peers_[i]->Name() + " ended unexpectedly");
            }
        }
    }
    void PumpUntil(Clock::time_point until)
    {
        for (auto now = Clock::now(); now < until; now = Clock::now())
            Pump(static_cast<int>(std::ceil(Ms(until - now))));
    }
    // Pumps until done() holds; false after timeoutMs.
    bool PumpFor(const std::function<bool()>& done, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (Clock::now() >= deadline)
                return false;
            Pump(10);
        }
        return true;
    }

    // Starts the host, then the guests one after the other, and waits until every member lists all.
    void Assemble()
    {
        std::vector<std::map<std::string, bool>> seen;
        std::vector<bool> joined;
        SetHandler([&](std::size_t peer, std::string_view line, Clock::time_point) {
            const std::string_view event = Field(line, "event");
            if (event == "joined")
                joined[peer] = true;
            else if (event == "member")
                seen[peer][std::string(Field(line, "name"))] = true;
            else if (event == "error")
                Die(peers_[peer]->Name() + ": " + std::string(line));
        });
        const std::vector<std::string> common {"--network", network_, "--workgroup", workgroup_};
        auto start = [&](const std::string& name, std::vector<std::string> args) {
            args.insert(args.begin(), common.begin(), common.end());
            peers_.push_back(std::make_unique<Peer>(program_, name, args));
            seen.emplace_back();
            joined.push_back(false);
        };
        start("RH", {"host"});
        if (!PumpFor([&] { return joined[0]; }, 10000))
            Die("the host did not open its room");
        for (int k = 1; k <= guests_; ++k) {
            start(GuestName(k), {"join", "RH"});
            const std::string name = GuestName(k);
            const std::size_t i = peers_.size() - 1;
            if (!PumpFor([&] { return joined[i] && seen[0].count(name) != 0; }, 10000))
                Die(name + " did not join the room");
        }
        const std::size_t members = peers_.size();
        if (!PumpFor(
                [&] {
                    return std::all_of(
                        seen.begin(), seen.end(), [&](const auto& s) { return s.size() == members; });
                },
                10000))
            Die("not every member lists the whole room");
        SetHandler({});
    }

    // Every guest leaves, then the host; whatever does not end in time is killed.
    void Dissolve()
    {
        ending_ = true;
        for (std::size_t i = peers_.size(); i-- > 0;) {
            peers_[i]->CloseInput();
            peers_[i]->Reap(3000);
        }
    }

    static std::string GuestName(int k)
    {
        const std::string digits = std::to_string(k);
        return "G" + std::string(digits.size() < 2 ? 1 : 0, '0') + digits;
    }

private:
    std::string program_;
    int guests_;
    std::string network_;
    std::string workgroup_;
    std::vector<std::unique_ptr<Peer>> peers_;
    LineHandler handler_;
    bool ending_ = false;
};

// ---- 1. relay throughput --------------------------------------------------------------------------

struct StepResult {
    int sent = 0;
    int hostTook = 0;
    long delivered = 0; // text events at all guests together
    double sendSeconds = 0; // first line handed to G01 .. last
    double hostSeconds = 0; // first line handed to G01 .. the host's last text event
    double guestSeconds = 0; // first line handed to G01 .. the last guest's last text event
    double hostCpu = 0; // CPU seconds during the step
    double senderCpu = 0;
    double otherGuestsCpu = 0;
    unsigned long long kernelDrops = 0;
};

StepResult RelayStep(Room& room, int step, double rate, int count)
{
    const int guests = static_cast<int>(room.Size()) - 1;
    const std::string prefix = "r" + std::to_string(step) + "n";
    StepResult r;
    std::vector<int> received(room.Size(), 0);
    Clock::time_point lastHost {};
    Clock::time_point lastGuest {};
    Clock::time_point lastText = Clock::now();
    room.SetHandler([&](std::size_t peer, std::string_view line, Clock::time_point at) {
        if (Field(line, "event") != "text" || Field(line, "text").rfind(prefix, 0) != 0)
            return;
        ++received[peer];
        lastText = at;
        (peer == 0 ? lastHost : lastGuest) = at;
    });

    std::vector<double> cpuBefore;
    for (std::size_t i = 0; i < room.Size(); ++i)
        cpuBefore.push_back(CpuSeconds(room.At(i).Pid()));
    const unsigned long long dropsBefore = KernelUdpReceiveBufferErrors();

    Peer& sender = room.Guest(1);
    const auto start = Clock::now();
    int sent = 0;
    while (sent < count) {
        const int due
            = rate > 0 ? std::min(count, static_cast<int>(rate * Seconds(Clock::now() - start)) + 1) : count;
        for (; sent < due; ++sent)
            sender.Send(ChatLine(prefix + std::to_string(sent)));
        room.Pump(1);
    }
    if (!room.PumpFor([&] { return !sender.InputPending(); }, 60000))
        Die("G01 stopped reading its input");
    const auto sendEnd = Clock::now();
    // Done when every line has reached every guest, or after a second (ten ticks) with nothing new.
    room.PumpFor(
        [&] {
            long total = 0;
            for (std::size_t i = 1; i < room.Size(); ++i)
                total += received[i];
            return (received[0] == count && total == static_cast<long>(count) * guests)
                || Clock::now() - lastText > std::chrono::seconds(1);
        },
        60000);
    room.SetHandler({});

    r.sent = count;
    r.hostTook = received[0];
    for (std::size_t i = 1; i < room.Size(); ++i)
        r.delivered += received[i];
    r.sendSeconds = Seconds(sendEnd - start);
    r.hostSeconds = lastHost == Clock::time_point {} ? 0 : Seconds(lastHost - start);
    r.guestSeconds = lastGuest == Clock::time_point {} ? 0 : Seconds(lastGuest - start);
    r.hostCpu = CpuSeconds(room.Host().Pid()) - cpuBefore[0];
    r.senderCpu = CpuSeconds(sender.Pid()) - cpuBefore[1];
    for (std::size_t i = 2; i < room.Size(); ++i)
        r.otherGuestsCpu += CpuSeconds(room.At(i).Pid()) - cpuBefore[i];
    r.kernelDrops = KernelUdpReceiveBufferErrors() - dropsBefore;
    return r;
}

void RelayThroughput(Room& room, double stepSeconds, int maxCount)
{
    const int guests = static_cast<int>(room.Size()) - 1;
    std::printf(
        "\nrelay throughput: G01 is fed %zu-byte chat lines; the host takes each one and sends it on\n"
        "to all %d guests (G01 included). Rates are per second of wall time from the first line\n"
        "handed to G01; loss is counted from the members' own text events.\n",
        LineBytes, guests);
    std::printf("  %8s %6s | %6s %8s | %9s %9s | %6s %7s | %6s %6s %6s | %6s\n", "offered", "lines", "host",
        "host", "delivered", "delivered", "lost", "lost", "CPU s", "CPU s", "CPU s", "kernel");
    std::printf("  %8s %6s | %6s %8s | %9s %9s | %6s %7s | %6s %6s %6s | %6s\n", "lines/s", "sent", "took",
        "lines/s", "datagrams", "per s", "before", "after", "host", "G01", "others", "drops");
    const double rates[] = {250, 500, 1000, 2000, 4000, 0};
    StepResult unpaced;
    int step = 0;
    for (const double rate : rates) {
        const int count = rate > 0 ? static_cast<int>(rate * stepSeconds) : maxCount;
        const StepResult r = RelayStep(room, ++step, rate, count);
        char offered[16];
        if (rate > 0)
            std::snprintf(offered, sizeof offered, "%.0f", rate);
        else
            std::snprintf(offered, sizeof offered, "max");
        std::printf("  %8s %6d | %6d %8.0f | %9ld %9.0f | %6d %7ld | %6.2f %6.2f %6.2f | %6llu\n", offered,
            r.sent, r.hostTook, r.hostSeconds > 0 ? r.hostTook / r.hostSeconds : 0.0, r.delivered,
            r.guestSeconds > 0 ? static_cast<double>(r.delivered) / r.guestSeconds : 0.0, r.sent - r.hostTook,
            static_cast<long>(r.hostTook) * guests - r.delivered, r.hostCpu, r.senderCpu, r.otherGuestsCpu,
            r.kernelDrops);
        std::fflush(stdout);
        if (rate <= 0)
            unpaced = r;
    }
    std::printf("  max: the %d lines were handed to G01 as fast as it read them, in %.2f s (%.0f lines/s)\n",
        unpaced.sent, unpaced.sendSeconds, unpaced.sent / unpaced.sendSeconds);
    std::printf("  host CPU per line taken and sent on to %d guests, max step: %.1f us\n", guests,
        unpaced.hostTook > 0 ? unpaced.hostCpu / unpaced.hostTook * 1e6 : 0.0);
}

// ---- 2. end-to-end delay ----------------------------------------------------------------------------

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(rank);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

// Quantile of the wait that two poll ticks of independent random phase set: the sum of two uniform
// waits of 0..100 ms (a triangular distribution).
double TwoTickQuantile(double p)
{
    const double t = p <= 0.5 ? std::sqrt(2 * p) : 2 - std::sqrt(2 * (1 - p));
    return t * PollTickMs;
}

// A member's poll ticks, read from the times at which it printed lines. A member prints a received line
// right after the tick that takes it, and its ticks keep a fixed period of 100 ms (a late tick does not
// move the later ones unless it is a whole period late), so its printing times fall just after the
// points of a 100 ms grid. The grid's
// phase is where the printing times gather most densely: the earliest of them in the fullest 2 ms
// window, taken modulo the period. The tick times so include the few tenths of a millisecond a member
// needs from a tick to its printed line; printing held up by the machine falls later and counts as
// added.
class TickGrid {
public:
    explicit TickGrid(const std::vector<double>& times) // ms since an origin
    {
        std::vector<double> residues;
        for (double t : times)
            residues.push_back(std::fmod(t, PollTickMs));
        std::sort(residues.begin(), residues.end());
        const std::size_t n = residues.size();
        auto within = [&](double from, double width) {
            std::size_t count = 0;
            for (double r : residues) {
                const double after = std::fmod(r - from + PollTickMs, PollTickMs);
                count += after < width ? 1 : 0;
            }
            return count;
        };
        std::size_t best = 0;
        for (double r : residues) {
            if (const std::size_t count = within(r, 2); count > best) {
                best = count;
                phase_ = r;
            }
        }
        onGrid_ = n == 0 ? 0 : static_cast<double>(within(phase_, 5)) / static_cast<double>(n);
        valid_ = n >= 10;
    }

    bool Valid() const { return valid_; }
    // The share of printing times less than 5 ms after a grid point.
    double OnGrid() const { return onGrid_; }
    // The first tick at or after t.
    double NextTick(double t) const { return phase_ + std::ceil((t - phase_) / PollTickMs) * PollTickMs; }

private:
    bool valid_ = false;
    double phase_ = 0;
    double onGrid_ = 0;
};

struct DelayRow {
    std::vector<double> measured;
    std::vector<double> ticksAlone; // for the same lines
    std::vector<double> added; // measured minus ticks alone, line by line
};

void PrintDelayRow(const char* what, const DelayRow& row, std::size_t expected, int bound)
{
    std::printf("  %-27s %5zu/%-5zu %7.1f %7.1f %7.1f | %7.1f %7.1f %5d | %6.1f %6.1f %6.1f\n", what,
        row.measured.size(), expected, Percentile(row.measured, 0.5), Percentile(row.measured, 0.99),
        Percentile(row.measured, 1), Percentile(row.ticksAlone, 0.5), Percentile(row.ticksAlone, 0.99), bound,
        Percentile(row.added, 0.5), Percentile(row.added, 0.99), Percentile(row.added, 1));
}

void EndToEndDelay(Room& room, int samples)
{
    std::printf(
        "\nend-to-end delay of a chat line, in ms: from the moment G01 is handed the line on its\n"
        "standard input to the moment a member prints it. The host takes it on its next poll tick\n"
        "and sends it on at once; a guest prints it on its own next tick. %zu-byte lines, handed\n"
        "over every 20-80 ms at random, so that the ticks meet them at every phase. 'ticks alone'\n"
        "is the delay had everything but the waits for the ticks taken no time, from each member's\n"
        "tick grid read off its printing times; 'added' is measured minus ticks alone, line by line.\n",
        LineBytes);
    const std::size_t members = room.Size();
    const auto n = static_cast<std::size_t>(samples);
    const auto origin = Clock::now();
    std::vector<double> sentAt(n);
    std::vector<std::vector<std::optional<double>>> arrived(members, std::vector<std::optional<double>>(n));
    room.SetHandler([&](std::size_t peer, std::string_view line, Clock::time_point at) {
        if (Field(line, "event") != "text")
            return;
        const std::string_view text = Field(line, "text");
        if (text.size() < 2 || text[0] != 'd')
            return;
        const std::size_t sample = std::strtoul(std::string(text.substr(1)).c_str(), nullptr, 10);
        if (sample < n && !arrived[peer][sample])
            arrived[peer][sample] = Ms(at - origin);
    });
    std::mt19937 random(7);
    std::uniform_int_distribution<int> gapMs(20, 80);
    Peer& sender = room.Guest(1);
    auto next = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
        room.PumpUntil(next);
        const std::string line = ChatLine("d" + std::to_string(i)) + '\n';
        sentAt[i] = Ms(Clock::now() - origin);
        // Written directly: nothing else waits in the pipe, so the write is whole at once.
        if (::write(sender.Input(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            Die("cannot hand a line to G01");
        next = Clock::now() + std::chrono::milliseconds(gapMs(random));
    }
    room.PumpUntil(Clock::now() + std::chrono::milliseconds(1000));
    room.SetHandler({});

    std::vector<TickGrid> grids;
    double leastOnGrid = 1;
    for (std::size_t peer = 0; peer < members; ++peer) {
        std::vector<double> times;
        for (const auto& t : arrived[peer])
            if (t)
                times.push_back(*t);
        grids.emplace_back(times);
        if (!grids.back().Valid())
            Die(room.At(peer).Name() + " printed too few lines to read its ticks from");
        leastOnGrid = std::min(leastOnGrid, grids.back().OnGrid());
    }
    // One row over the members from..to-1 (indices into the room; 0 is the host).
    auto row = [&](std::size_t from, std::size_t to) {
        DelayRow r;
        for (std::size_t peer = from; peer < to; ++peer) {
            for (std::size_t s = 0; s < n; ++s) {
                if (!arrived[peer][s])
                    continue;
                const double hostTick = grids[0].NextTick(sentAt[s]);
                const double tick = peer == 0 ? hostTick : grids[peer].NextTick(hostTick);
                r.measured.push_back(*arrived[peer][s] - sentAt[s]);
                r.ticksAlone.push_back(tick - sentAt[s]);
                r.added.push_back(r.measured.back() - r.ticksAlone.back());
            }
        }
        return r;
    };
    std::printf("  %-27s %11s %7s %7s %7s | %7s %7s %5s | %6s %6s %6s\n", "", "lines", "median", "p99", "max",
        "ticks", "alone", "", "added", "", "");
    std::printf("  %-27s %11s %7s %7s %7s | %7s %7s %5s | %6s %6s %6s\n", "", "", "", "", "", "median", "p99",
        "bound", "median", "p99", "max");
    PrintDelayRow("G01 -> host (one tick)", row(0, 1), n, PollTickMs);
    const std::string lastName = Room::GuestName(static_cast<int>(members) - 1);
    const std::string others = "G01 -> G02.." + lastName + " (two ticks)";
    PrintDelayRow(others.c_str(), row(2, members), n * (members - 2), 2 * PollTickMs);
    const std::string last = "G01 -> " + lastName + " (last relayed)";
    PrintDelayRow(last.c_str(), row(members - 1, members), n, 2 * PollTickMs);
    std::printf("  two ticks of independent random phase alone: median %.1f, p99 %.1f. Printing times less\n"
                "  than 5 ms after a tick of the member's grid: %.1f %% at the member with the fewest\n",
        TwoTickQuantile(0.5), TwoTickQuantile(0.99), 100 * leastOnGrid);
}

std::string DefaultPeerPath()
{
    if (const char* dir = std::getenv("KELBO_BIN_DIR"))
        return std::string(dir) + "/kelbo-peer";
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "kelbo-peer";
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "kelbo-peer";
}

void Usage()
{
    std::fprintf(stderr,
        "usage: kelbo-room-bench [--guests N] [--samples N] [--step-seconds S] [--max-lines N] [--peer "
        "PATH]\n"
        "  --guests N        guests in the room (default 10)\n"
        "  --samples N       chat lines timed for the delay (default 400)\n"
        "  --step-seconds S  length of each paced throughput step (default 2)\n"
        "  --max-lines N     lines of the unpaced step (default 10000)\n"
        "  --peer PATH       the kelbo-peer program (default: next to this program, or $KELBO_BIN_DIR)\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    int guests = 10;
    int samples = 400;
    double stepSeconds = 2;
    int maxLines = 10000;
    std::string peer = DefaultPeerPath();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            Usage();
        const char* value = argv[++i];
        if (arg == "--guests")
            guests = std::atoi(value);
        else if (arg == "--samples")
            samples = std::atoi(value);
        else if (arg == "--step-seconds")
            stepSeconds = std::atof(value);
        else if (arg == "--max-lines")
            maxLines = std::atoi(value);
        else if (arg == "--peer")
            peer = value;
        else
            Usage();
    }
    if (guests < 2 || guests > 60 || samples < 1 || stepSeconds <= 0 || maxLines < 1)
        Usage();
    if (access(peer.c_str(), X_OK) != 0)
        Die("no kelbo-peer at " + peer + " (build the kelbo-peer target, or give --peer)");
    std::signal(SIGPIPE, SIG_IGN);

    Room room(peer, guests);
    const auto assembleStart = Clock::now();
    room.Assemble();
    std::printf("room: host RH and %d guests G01..G%02d, each a kelbo-peer process, host scope %s;\n"
                "assembled in %.1f s\n",
        guests, guests, room.Network().c_str(), Seconds(Clock::now() - assembleStart));
    std::fflush(stdout);

    // The delay first, on a calm room; the throughput steps end in an overload.
    EndToEndDelay(room, samples);
    RelayThroughput(room, stepSeconds, maxLines);
    room.Dissolve();
    return 0;
}
