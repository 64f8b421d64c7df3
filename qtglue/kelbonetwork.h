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

    NetPlatform Platform();
    UdpMailslots& Transport() { return *transport_; }
    const TransportSettings& Settings() const { return transport_->Settings(); }

private:
    explicit KelboNetwork(std::unique_ptr<UdpMailslots> transport)
        : transport_(std::move(transport))
    {
    }

    std::unique_ptr<UdpMailslots> transport_;
    QtTimerFactory timers_;
};
