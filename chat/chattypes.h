#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An instance's place in a room. None before the main window is first shown.
enum class ChatRole : std::int32_t { None = 0, Ready = 1, Guest = 2, Host = 3 };

// Status icon index of the image list: 0 no contact, 1 ready, 2 guest in a room, 3 hosting a room.
constexpr int IconNone = 0;
constexpr int IconReady = 1;
constexpr int IconGuest = 2;
constexpr int IconHost = 3;

// The room state the chat window holds and the connection dialog writes.
struct RoomState {
    std::uint8_t Connected = 0; // 1 while in a room
    ChatRole Role = ChatRole::None;
    std::string RoomName; // the host's computer name, also the chat slot's name; empty outside a room
};

// An ordered list of (name, status icon) entries: the member list of a room and the computer list of
// the connection dialog. Entries keep the order of addition; names are CP932 bytes. The windows
// implement it on their list views; the logic and the tests use VectorNamedIconList.
class NamedIconList {
public:
    virtual ~NamedIconList() = default;
    virtual int Count() const = 0;
    virtual std::string Name(int index) const = 0;
    virtual int Icon(int index) const = 0;
    virtual void SetIcon(int index, int icon) = 0;
    virtual void Append(const std::string& name, int icon) = 0;
    virtual void Remove(int index) = 0;
    virtual void Clear() = 0;

    // Index of the first entry whose name equals name byte for byte, or -1.
    int Find(const std::string& name) const
    {
        for (int i = 0; i < Count(); ++i)
            if (Name(i) == name)
                return i;
        return -1;
    }
};

struct NamedIcon {
    std::string name;
    int icon = 0;
    bool operator==(const NamedIcon&) const = default;
};

class VectorNamedIconList : public NamedIconList {
public:
    int Count() const override { return static_cast<int>(entries.size()); }
    std::string Name(int index) const override { return entries.at(static_cast<std::size_t>(index)).name; }
    int Icon(int index) const override { return entries.at(static_cast<std::size_t>(index)).icon; }
    void SetIcon(int index, int icon) override { entries.at(static_cast<std::size_t>(index)).icon = icon; }
    void Append(const std::string& name, int icon) override { entries.push_back({name, icon}); }
    void Remove(int index) override { entries.erase(entries.begin() + index); }
    void Clear() override { entries.clear(); }

    std::vector<NamedIcon> entries;
};
