#pragma once

#include "chattypes.h"
#include "drawcommand.h"
#include "mailendpoint.h"

#include <string>
#include <vector>

// What the room rules act on. The chat window implements it; kelbo-peer and the tests too.
class ChatRoom {
public:
    virtual ~ChatRoom() = default;
    virtual RoomState& State() = 0;
    virtual NamedIconList& Members() = 0;
    // Appends one entry (CP932 bytes) to the log: the log's text grows by the entry followed by CR LF.
    // An entry may itself hold CR LF line breaks, each starting a new line: a message's text is one
    // entry that already ends with CR LF, so every message in the log is followed by one empty line.
    virtual void AppendLog(const std::string& line) = 0;
    // The chat slot's endpoint (ChatMail).
    virtual MailEndpoint& Chat() = 0;
    // The window's leave operation: sends "-LocalName" to "*", sets the room state to outside a room,
    // switches the chat notification off and empties the member list.
    virtual void LeaveRoom() = 0;
    // Tells the user that the host has left ("ホストが切断しました"); may run a modal loop.
    virtual void ShowHostLeft() = 0;
    // Clears the drawing area without sending anything.
    virtual void ClearDrawing() = 0;
    // Carries out a received drawing command without sending anything.
    virtual void ApplyDrawCommand(const DrawCommand& command) = 0;
};

// The handler of the chat slot's notification: takes every waiting datagram and applies the join,
// leave, clear, text and drawing rules; the host then relays the body to every guest. A body is acted
// on (and relayed) only when its envelope's sender may send it: a join or leave body from the member it
// names or from the host, a text body at the host from the member named in it, and at a guest text,
// drawing and clear bodies from the host only. The host takes nothing from a computer outside its
// member list but a join in that computer's own name, and that only while the list has room.
void OnChatMail(ChatRoom& room);

// The most entries a member list takes. Nothing on the wire proves a join, so without a bound a stream of
// joins under ever new names would grow the list for ever, and the host's relay, which sends every body
// to every listed guest, would grow with it until the host does nothing but relay to names nobody holds.
constexpr int MaxRoomMembers = 64;

// The rules one at a time, for the handler and for tests.
// A join of a name not yet listed is ignored once the list holds MaxRoomMembers entries.
void ApplyJoinRule(ChatRoom& room, const std::string& name);
void ApplyLeaveRule(ChatRoom& room, const std::string& name);
// Logs the name (the payload up to its first backslash) with ">>", then everything after that backslash.
void ApplyTextRule(ChatRoom& room, const std::string& payload);
void ApplyRelayRule(ChatRoom& room, const std::string& sender, const std::string& body);

// Bodies this member sends.
std::string JoinBody(const std::string& localName); // "+NAME"
std::string LeaveBody(const std::string& localName); // "-NAME"
// "T" NAME "\" and every line followed by CR LF.
std::string TextBody(const std::string& localName, const std::vector<std::string>& lines);
