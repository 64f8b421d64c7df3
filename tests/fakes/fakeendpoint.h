#pragma once

#include "mailendpoint.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

// An endpoint for the rules' tests: received texts are queued as the transport would queue them
// ("sender\body"), sends are recorded in order.
class FakeEndpoint : public MailEndpoint {
public:
    struct Sent {
        std::string target;
        std::string body;
        bool operator==(const Sent&) const = default;
    };

    explicit FakeEndpoint(std::string localName = "PC1")
        : localName_(std::move(localName))
    {
    }

    // Queues the datagram text sender\body.
    void Deliver(const std::string& sender, const std::string& body)
    {
        queue.push_back(sender + "\\" + body);
    }
    // Queues a raw text, such as one without a backslash.
    void DeliverRaw(const std::string& text) { queue.push_back(text); }

    bool Send(const std::string& target, const std::string& body) override
    {
        sent.push_back({target, body});
        return true;
    }

    bool Receive(std::string& sender, std::string& body) override
    {
        sender.clear();
        body.clear();
        if (queue.empty())
            return false;
        std::string text = queue.front();
        queue.pop_front();
        const auto pos = text.find('\\');
        if (pos == std::string::npos)
            return false;
        sender = text.substr(0, pos);
        body = text.substr(pos + 1);
        return true;
    }

    const std::string& GetLocalName() const override { return localName_; }

    std::deque<std::string> queue;
    std::vector<Sent> sent;

private:
    std::string localName_;
};
