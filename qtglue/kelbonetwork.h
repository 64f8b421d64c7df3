#pragma once

#include "netplatform.h"
#include "qttimer.h"
#include "transportsettings.h"
#include "udpmailslots.h"

#include <memory>
#include <string>

// The platform of a running program: the transport as its settings say, and poll timers on the Qt
// event loop. The program and kelbo-peer build their endpoints on Platform().
class KelboNetwork {
public:
    // Reads the settings (overrides, then the environment) and starts the transport. nullptr with one
    // error line when a setting is wrong or no socket can be opened on the scope.
    static std::unique_ptr<KelboNetwork> Create(const SettingsOverrides& overrides, std::string* error);
    // Starts the transport on settings already read. The network exists even when no socket can be
    // opened (Started() is then false and *error says why): its enumeration finds nothing.
    static std::unique_ptr<KelboNetwork> Start(const TransportSettings& settings, std::string* error);

    bool Started() const { return started_; }

    NetPlatform Platform();
    UdpMailslots& Transport() { return *transport_; }
    const TransportSettings& Settings() const { return transport_->Settings(); }

private:
    KelboNetwork(std::unique_ptr<UdpMailslots> transport, bool started)
        : transport_(std::move(transport))
        , started_(started)
    {
    }

    std::unique_ptr<UdpMailslots> transport_;
    bool started_;
    QtTimerFactory timers_;
};
