#pragma once

#include "netplatform.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

// A NotifyWindow that records every message and, when a handler is set, runs it synchronously
// inside SendMessage as a real window's handler would run.
class RecordingWindow : public NotifyWindow {
public:
    // One message as sent.
    struct Message {
        unsigned message = 0;
        std::uintptr_t wParam = 0;
        std::intptr_t lParam = 0;
        bool operator==(const Message&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Message& m)
        {
            return out << "{" << m.message << ", " << m.wParam << ", " << m.lParam << "}";
        }
    };

    // Every message received, in order.
    std::vector<Message> messages;
    // Run inside SendMessage after recording, when set.
    std::function<void(const Message&)> onMessage;

    long SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        const Message received {message, wParam, lParam};
        messages.push_back(received);
        if (onMessage)
            onMessage(received);
        return 0;
    }
};
