#include "kelbonetwork.h"

std::unique_ptr<KelboNetwork> KelboNetwork::Create(const SettingsOverrides& overrides, std::string* error)
{
    TransportSettings settings;
    if (!LoadTransportSettings(overrides, &settings, error))
        return nullptr;
    auto transport = std::make_unique<UdpMailslots>(settings);
    if (!transport->Start(error))
        return nullptr;
    return std::unique_ptr<KelboNetwork>(new KelboNetwork(std::move(transport)));
}

NetPlatform KelboNetwork::Platform()
{
    NetPlatform platform;
    platform.provider = transport_.get();
    platform.mailslots = transport_.get();
    platform.computerName = transport_.get();
    platform.timers = &timers_;
    return platform;
}
