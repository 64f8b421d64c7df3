#pragma once

#include "chattypes.h"
#include "fakeendpoint.h"
#include "statusquery.h"

#include <string>
#include <utility>

// The connection dialog as the status query sees it: its role, mode, computer list and control slot,
// all held in memory and set by the test.
class FakeStatusDialog : public StatusDialog {
public:
    explicit FakeStatusDialog(std::string localName = "ME")
        : sys(std::move(localName))
    {
    }

    ChatRole CurrentRole() const override { return role; }
    DialogMode Mode() const override { return mode; }
    NamedIconList& Computers() override { return computers; }
    MailEndpoint& Sys() override { return sys; }

    ChatRole role = ChatRole::Ready;
    DialogMode mode = DialogMode::Host;
    VectorNamedIconList computers;
    FakeEndpoint sys;
};
