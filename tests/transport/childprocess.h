#pragma once

// A child process driven through its stdin and stdout, line by line, for tests that need several
// programs at once. The destructor kills and reaps it, so no test leaves one behind.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class ChildProcess {
public:
    // Starts argv[0] (a path) with the arguments; Running() tells whether it worked.
    explicit ChildProcess(const std::vector<std::string>& argv)
    {
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            std::vector<char*> args;
            for (const std::string& arg : argv) {
                args.push_back(const_cast<char*>(arg.c_str()));
            }
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
    }
    ~ChildProcess()
    {
        Kill(SIGKILL);
        if (input_ >= 0) {
            ::close(input_);
        }
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running() const { return pid_ > 0; }

    // Sends one line to the child's stdin.
    bool Write(const std::string& line)
    {
        std::string text = line + "\n";
        return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // The next line of the child's stdout, or "<timeout>" / "<eof>".
    std::string ReadLine(int timeoutMs = 5000)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return "<timeout>";
            }
            pollfd fd {output_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char chunk[4096];
            ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got <= 0) {
                return "<eof>";
            }
            pending_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Sends a command and returns the first line of its answer.
    std::string Ask(const std::string& line, int timeoutMs = 5000)
    {
        Write(line);
        return ReadLine(timeoutMs);
    }

    // Sends a signal and reaps the child.
    void Kill(int signal)
    {
        if (pid_ > 0) {
            ::kill(pid_, signal);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

// The directory of the project's programs: KELBO_BIN_DIR, or the one this test runs from.
inline std::string ProgramDirectory()
{
    if (const char* dir = std::getenv("KELBO_BIN_DIR")) {
        return dir;
    }
    char path[4096] = {};
    ssize_t got = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self(path, got > 0 ? static_cast<std::size_t>(got) : 0);
    return self.substr(0, self.rfind('/'));
}

// A port and a workgroup of this test process alone, so tests run in parallel with each other and
// with a running member on the default port.
inline unsigned TestPort(unsigned salt = 0)
{
    return 20000 + (static_cast<unsigned>(getpid()) * 13 + salt * 7919) % 40000;
}

inline std::string TestWorkgroup(const std::string& prefix = "T")
{
    return prefix + std::to_string(getpid());
}
