#pragma once

#include <string>

// What the room rules, the whiteboard and the status query need of an endpoint: send a body, take the
// next received (sender, body), and this computer's name. Bytes are CP932, never converted here.
class MailEndpoint {
public:
    virtual ~MailEndpoint() = default;
    // Writes one datagram "LocalName\body" to the own slot's name on target ("*" for every computer).
    virtual bool Send(const std::string& target, const std::string& body) = 0;
    // Takes the oldest queued datagram; false when none waits or the text taken had no backslash.
    virtual bool Receive(std::string& sender, std::string& body) = 0;
    // This computer's name as the last successful open read it; empty before.
    virtual const std::string& GetLocalName() const = 0;
};
