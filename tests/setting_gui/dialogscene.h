#pragma once

#include "chattypes.h"
#include "fakenetwork.h"
#include "fakeprovider.h"
#include "kelbo_set.h"
#include "manualtimer.h"
#include "vrnetmail.h"

#include <QPixmap>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QListWidgetItem;

// Several instances of the program on one in-memory network: each has a fake computer, its control
// slot endpoint SysMail opened on "SYS", the room state of its chat window and its connection dialog,
// hidden, receiving SysMail's notification as after the chat window's first showing.
class DialogScene {
public:
    struct Instance {
        std::string name;
        RoomState state;
        std::unique_ptr<vrNetMail> mail;
        std::unique_ptr<TFrm_Setting> dialog;
    };

    // Four simple, distinct 16 x 16 status pictures standing in for the chat window's IL_Icon.
    static std::array<QPixmap, 4> MakeIcons();

    // Adds a running instance on the computer name (made when the network lacks it) in role: Guest and
    // Host are in a room (Connected 1). Throws when SysMail cannot be opened, which fails the test.
    Instance& AddInstance(const std::string& name, ChatRole role);
    // The instance on the computer name, or nullptr.
    Instance* Find(const std::string& name);
    // The status queries broadcast so far by the computer name.
    int QueriesFrom(const std::string& name) const;
    // Ticks every poll timer until queries, answers and their handling have all gone through.
    void Settle();
    // The status index whose picture item shows, or -1 when it shows none of them.
    int ShownIcon(const QListWidgetItem& item) const;

    FakeNetwork network;
    ScriptedProvider provider;
    ManualTimerFactory timers;
    std::array<QPixmap, 4> icons = MakeIcons();
    // Declared last so that the dialogs and endpoints go before the network they use.
    std::vector<std::unique_ptr<Instance>> instances;
};
