#include "roomrules.h"

namespace {

constexpr char KindJoin = '+';
constexpr char KindLeave = '-';
constexpr char KindClear = 'E';
constexpr char KindText = 'T';
constexpr char KindDraw = 'D';
constexpr char TextNameSeparator = '\\';

char KindOf(const std::string& body)
{
    return body.empty() ? '\0' : body[0];
}

std::string PayloadOf(const std::string& body)
{
    return body.size() < 2 ? std::string() : body.substr(1);
}

// The name inside a text payload: the bytes before the first backslash, the whole payload without one.
std::string TextNameOf(const std::string& payload)
{
    return payload.substr(0, payload.find(TextNameSeparator));
}

// Every body names its subject but nothing on the wire proves who sent it, so a body is acted on only
// when the envelope's sender could have sent it in a conforming room: a member speaks for itself, the
// host for everybody, and a guest takes texts and drawings only from the host, who relays them. Every
// body a conforming member sends (the newcomer relay and the host's own bodies through its own slot
// included) passes.
bool IsAccepted(ChatRoom& room, const std::string& sender, const std::string& body)
{
    const RoomState& state = room.State();
    const bool fromHost = sender == state.RoomName;
    const bool atHost = state.Role == ChatRole::Host;
    // The host relays every body it takes to every listed guest, so a body from a computer outside
    // the room would let anybody make the host send without end; only a join in its own name, while
    // the list has room, comes from outside.
    if (atHost && !fromHost && room.Members().Find(sender) < 0)
        return KindOf(body) == KindJoin && PayloadOf(body) == sender
            && room.Members().Count() < MaxRoomMembers;
    switch (KindOf(body)) {
    case KindJoin:
    case KindLeave:
        return fromHost || sender == PayloadOf(body);
    case KindText:
        return atHost ? TextNameOf(PayloadOf(body)) == sender : fromHost;
    case KindClear:
    case KindDraw:
        return atHost || fromHost;
    default:
        // Bodies of other kinds change nothing here; the host passes them on as they came.
        return true;
    }
}

} // namespace

void OnChatMail(ChatRoom& room)
{
    std::string sender;
    std::string body;
    while (room.Chat().Receive(sender, body)) {
        // Tested for every message: once a rule has left the room, whatever waits behind it is dropped.
        if (room.State().Connected == 0)
            continue;
        if (!IsAccepted(room, sender, body))
            continue;
        const char kind = KindOf(body);
        const std::string payload = PayloadOf(body);
        if (kind == KindJoin)
            ApplyJoinRule(room, payload);
        if (kind == KindLeave)
            ApplyLeaveRule(room, payload);
        if (kind == KindClear)
            room.ClearDrawing();
        if (kind == KindText)
            ApplyTextRule(room, payload);
        if (kind == KindDraw)
            room.ApplyDrawCommand(ParseDrawCommand(body));
        // Read after the rule: the host that has just left the room relays nothing.
        if (room.State().Role == ChatRole::Host)
            ApplyRelayRule(room, sender, body);
    }
}

void ApplyJoinRule(ChatRoom& room, const std::string& name)
{
    NamedIconList& members = room.Members();
    const int index = members.Find(name);
    if (index >= 0)
        members.SetIcon(index, name == room.State().RoomName ? IconHost : IconGuest);
    else if (members.Count() < MaxRoomMembers)
        members.Append(name, IconGuest);
}

void ApplyLeaveRule(ChatRoom& room, const std::string& name)
{
    NamedIconList& members = room.Members();
    const int index = members.Find(name);
    if (index < 0)
        return;
    if (name == room.State().RoomName) {
        room.LeaveRoom();
        room.ShowHostLeft();
    } else {
        members.Remove(index);
    }
}

void ApplyTextRule(ChatRoom& room, const std::string& payload)
{
    // The text runs to the end of the payload, so a backslash inside it (a yen sign, or the second byte
    // of a double-byte character) does not cut the message short.
    const std::size_t separator = payload.find(TextNameSeparator);
    const std::string name = payload.substr(0, separator);
    const std::string text = separator == std::string::npos ? std::string() : payload.substr(separator + 1);
    room.AppendLog(name + ">>");
    room.AppendLog(text);
}

void ApplyRelayRule(ChatRoom& room, const std::string& sender, const std::string& body)
{
    NamedIconList& members = room.Members();
    MailEndpoint& chat = room.Chat();
    const bool join = KindOf(body) == KindJoin;
    for (int i = 0; i < members.Count(); ++i) {
        const std::string name = members.Name(i);
        if (name == room.State().RoomName)
            continue;
        chat.Send(name, body);
        // The newcomer learns the room from these: one join body for every guest, itself included.
        if (join)
            chat.Send(sender, JoinBody(name));
    }
}

std::string JoinBody(const std::string& localName)
{
    return std::string(1, KindJoin) + localName;
}

std::string LeaveBody(const std::string& localName)
{
    return std::string(1, KindLeave) + localName;
}

std::string TextBody(const std::string& localName, const std::vector<std::string>& lines)
{
    std::string body(1, KindText);
    body += localName;
    body += TextNameSeparator;
    for (const std::string& line : lines) {
        body += line;
        body += "\r\n";
    }
    return body;
}
