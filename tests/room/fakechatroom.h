#pragma once

#include "fakeendpoint.h"
#include "roomrules.h"

#include <sstream>
#include <string>
#include <vector>

// A chat window without a window: the room state, a member list, the log as one text and a trace of the
// window operations the rules call, in order.
class FakeChatRoom : public ChatRoom {
public:
    explicit FakeChatRoom(const std::string& localName)
        : chat(localName)
    {
    }

    RoomState& State() override { return state; }
    NamedIconList& Members() override { return members; }
    // The log behaves as a memo that adds each entry as a line: entry, then CR LF.
    void AppendLog(const std::string& line) override { log += line + "\r\n"; }
    MailEndpoint& Chat() override { return chat; }
    // As the chat window's leave operation does it.
    void LeaveRoom() override
    {
        events.push_back("leave");
        chat.Send("*", LeaveBody(chat.GetLocalName()));
        state.Connected = 0;
        state.Role = ChatRole::Ready;
        state.RoomName.clear();
        members.Clear();
    }
    void ShowHostLeft() override { events.push_back("hostleft"); }
    void ClearDrawing() override { events.push_back("clear"); }
    void ApplyDrawCommand(const DrawCommand& c) override
    {
        std::ostringstream os;
        os << "draw " << c.Tool << ' ' << c.PenWidth << ' ' << c.PenColor << ' ' << c.X0 << ' ' << c.Y0 << ' '
           << c.X1 << ' ' << c.Y1;
        events.push_back(os.str());
    }

    RoomState state;
    VectorNamedIconList members;
    std::string log;
    FakeEndpoint chat;
    std::vector<std::string> events;
};
