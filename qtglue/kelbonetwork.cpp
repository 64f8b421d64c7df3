/*
 * Owns the transport and the Qt timer factory. Create reads the settings and calls Start, then
 * drops the network when its transport did not start, leaving *error as Start filled it.
 */
#include "kelbonetwork.h"

std::unique_ptr<KelboNetwork> KelboNetwork::Create(const SettingsOverrides& overrides, std::string* error)
{
    TransportSettings settings;
    if (!LoadTransportSettings(overrides, &settings, error))
        return nullptr;
    std::unique_ptr<KelboNetwork> network = Start(settings, error);
    if (!network->Started())
        return nullptr;
    return network;
}

std::unique_ptr<KelboNetwork> KelboNetwork::Start(const TransportSettings& settings, std::string* error)
{
    auto transport = std::make_unique<UdpMailslots>(settings);
    const bool started = transport->Start(error);
    return std::unique_ptr<KelboNetwork>(new KelboNetwork(std::move(transport), started));
}

NetPlatform KelboNetwork::Platform()
{
    NetPlatform platform;
    platform.provider = transport_.get();
    platform.mailslots = transport_.get();
    platform.computerName = transport_.get();
    // All four pointers borrow from this object, so endpoints built on them must not outlive it.
    platform.timers = &timers_;
    return platform;
}
