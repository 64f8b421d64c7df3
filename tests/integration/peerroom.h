#pragma once

// A fixture of kelbo-peer processes on a port and workgroup of the test's own: a host H and guests A
// and B, and matchers of the events they print.

#include "peerprocess.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class PeerRoomFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int salt = 0;
        network = PeerProcess::UniqueNetwork(++salt);
        workgroup = QStringLiteral("T%1").arg(QCoreApplication::applicationPid() % 100000);
    }

    std::unique_ptr<PeerProcess> Start(const QString& name, const QStringList& args)
    {
        auto peer = std::make_unique<PeerProcess>(network, workgroup);
        EXPECT_TRUE(peer->Start(name, args)) << name.toStdString();
        return peer;
    }

    // Starts a host H and guests A and B, each seeing the full room.
    void StartRoom(const QStringList& extraArgs = {})
    {
        host = Start("H", extraArgs + QStringList {"host"});
        ASSERT_TRUE(host->WaitForEvent("joined"));
        guestA = Start("A", extraArgs + QStringList {"join", "H"});
        ASSERT_TRUE(guestA->WaitForEvent("joined"));
        ASSERT_TRUE(host->WaitFor(IsMember("A", 2)));
        guestB = Start("B", extraArgs + QStringList {"join", "H"});
        ASSERT_TRUE(guestB->WaitForEvent("joined"));
        for (PeerProcess* p : {host.get(), guestA.get(), guestB.get()})
            ASSERT_TRUE(p->WaitFor(IsMember("B", 2)));
        ASSERT_TRUE(guestB->WaitFor(IsMember("A", 2)));
    }

    static std::function<bool(const QJsonObject&)> IsMember(const QString& name, int icon)
    {
        return [=](const QJsonObject& e) {
            return e.value("event").toString() == "member" && e.value("name").toString() == name
                && e.value("icon").toInt() == icon;
        };
    }

    static std::function<bool(const QJsonObject&)> IsText(const QString& name, const QString& text)
    {
        return [=](const QJsonObject& e) {
            return e.value("event").toString() == "text" && e.value("name").toString() == name
                && e.value("text").toString() == text;
        };
    }

    QString network;
    QString workgroup;
    std::unique_ptr<PeerProcess> host;
    std::unique_ptr<PeerProcess> guestA;
    std::unique_ptr<PeerProcess> guestB;
};
