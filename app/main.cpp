// The program kelbo: the chat window over the Linux transport.

#include "kelbo_shell.h"
#include "kelbonetwork.h"
#include "transportsettings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", KelboProgram::VersionLine().toUtf8().constData());
            return 0;
        }
    }
    // Settings and display are checked before Qt starts, so that a mistake in either is the one line
    // on the error output, not one among Qt's own start-up warnings.
    TransportSettings settings;
    std::string error;
    if (!LoadTransportSettings({}, &settings, &error)) {
        std::fprintf(stderr, "kelbo: %s\n", error.c_str());
        return 1;
    }
    std::string reason;
    if (!KelboProgram::DisplayAvailable(&reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }

    KelboApplication app(argc, argv);
    KelboProgram::Configure(app);

    const std::unique_ptr<KelboNetwork> network = KelboNetwork::Start(settings, &error);
    // A transport without sockets still runs: the window then reports that no network was found.
    if (!network->Started())
        std::fprintf(stderr, "kelbo: %s\n", error.c_str());
    return RunProgram(app, network->Platform());
}
