// kelbo-slot-tool: one computer of the transport driven line by line on stdin, for the tests that
// need several processes. Every command answers with one line (enum with several, ended by END).
//
//   kelbo-slot-tool [--computer NAME] [--workgroup NAME] [--network VALUE]
//   open SLOT | close SLOT | send TARGET SLOT TEXT | recv SLOT MS | enum | counters | quit
//
// TEXT and printed data use %HH for bytes outside 0x21..0x7E and for '%' itself; send writes TEXT
// and a terminating zero byte, as the endpoint does.

#include "udpmailslots.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each byte turns into either itself or three characters. Bytes 0x21..0x7E other than '%' pass
// through; every other byte becomes '%' and two upper-case hex digits. For example, "PC1\to"
// followed by a zero byte prints as "PC1\to%00", and a blank becomes "%20". The result therefore
// never holds whitespace and stays one word on an answer line.
std::string Escape(const std::string& bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F && c != '%') {
            out += c;
        } else {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        }
    }
    return out;
}

// Reverses Escape for the TEXT of send. "%HH" with two upper-case hex digits becomes that byte. A
// '%' without two such digits after it, lower-case ones included, is copied as it is. For example,
// "a%41%4" gives "aA%4", because the last '%' has only one digit after it.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto digit = [&](std::size_t at) {
            // A position past the end reads as 'x', which is no digit, so a '%' near the end never
            // indexes out of range.
            char c = at < text.size() ? text[at] : 'x';
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        if (text[i] == '%' && digit(i + 1) >= 0 && digit(i + 2) >= 0) {
            out += static_cast<char>(digit(i + 1) * 16 + digit(i + 2));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// std::endl flushes after every answer; stdout is a pipe here, so without the flush an answer
// could stay buffered while the test waits on it and times out.
void Say(const std::string& line)
{
    std::cout << line << std::endl;
}

// On an OpenEnum error it returns at once and leaves *all as it was. Otherwise the handle is
// closed before the records are moved out, whatever EnumResource returned.
void ListContainer(
    UdpMailslots& transport, const NetResource* container, std::vector<NetResource>* all, int* code)
{
    EnumHandle handle = 0;
    *code = transport.OpenEnum(ResourceGlobalNet, ResourceTypeAny, 0, container, &handle);
    if (*code != 0) {
        return;
    }
    std::int32_t count = -1;
    std::uint32_t bufferBytes = 0x4000;
    std::vector<NetResource> records;
    transport.EnumResource(handle, &count, &records, &bufferBytes);
    transport.CloseEnum(handle);
    *all = std::move(records);
}

} // namespace

// Options are read in pairs; a last option with no value is skipped by the i + 1 < argc test. For
// example, with argc 4, argv[3] is never read. An unknown option prints ERROR and exits with 2
// before READY, so the caller's first line shows the error.
int main(int argc, char** argv)
{
    SettingsOverrides overrides;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--computer") {
            overrides.computerName = argv[i + 1];
        } else if (option == "--workgroup") {
            overrides.workgroup = argv[i + 1];
        } else if (option == "--network") {
            overrides.network = argv[i + 1];
        } else {
            Say("ERROR unknown option " + option);
            return 2;
        }
    }
    TransportSettings settings;
    std::string error;
    // A settings error or a failed start gives one ERROR line in place of READY and exit status 2.
    if (!LoadTransportSettings(overrides, &settings, &error)) {
        Say("ERROR " + error);
        return 2;
    }
    UdpMailslots transport(settings);
    if (!transport.Start(&error)) {
        Say("ERROR " + error);
        return 2;
    }
    // READY carries the resolved names, which callers may compare exactly.
    Say("READY " + settings.computerName + " " + settings.workgroup);

    // Slot names opened by this process map to their handles; one receive buffer is reused by
    // every recv.
    std::map<std::string, SlotHandle> slots;
    std::vector<char> buffer(63000);
    std::string line;
    // Words are split on whitespace, so TEXT must hold no blanks; escaping covers them. End of
    // input ends the program with 0.
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "open") {
            std::string slot;
            in >> slot;
            // The name becomes the local path "\\.\mailslot\NAME"; only a successful open is
            // remembered, so FAIL adds no entry.
            SlotHandle handle = transport.CreateMailslot(("\\\\.\\mailslot\\" + slot).c_str(), 0, 0);
            if (handle == InvalidSlotHandle) {
                Say("FAIL");
            } else {
                slots[slot] = handle;
                Say("OK");
            }
        } else if (command == "close") {
            std::string slot;
            in >> slot;
            // count is checked first so that operator[] never inserts an unknown name. A name this
            // process never opened answers FAIL, and the entry is erased either way.
            bool closed = slots.count(slot) && transport.CloseHandle(slots[slot]);
            slots.erase(slot);
            Say(closed ? "OK" : "FAIL");
        } else if (command == "send") {
            std::string target;
            std::string slot;
            std::string text;
            in >> target >> slot >> text;
            // The appended zero byte is why data printed by recv ends in "%00".
            std::string datagram = Unescape(text);
            datagram += '\0';
            // The target, "*" included, goes unchanged into "\\TARGET\mailslot\SLOT"; a handle is
            // opened for this one send and closed right after.
            SlotHandle handle = transport.CreateFile(("\\\\" + target + "\\mailslot\\" + slot).c_str());
            std::uint32_t written = 0;
            bool sent = handle != InvalidSlotHandle
                && transport.WriteFile(
                    handle, datagram.data(), static_cast<std::uint32_t>(datagram.size()), &written);
            if (handle != InvalidSlotHandle) {
                transport.CloseHandle(handle);
            }
            Say(sent ? "OK" : "FAIL");
        } else if (command == "recv") {
            std::string slot;
            int waitMs = 0;
            in >> slot >> waitMs;
            if (!slots.count(slot)) {
                Say("FAIL");
                continue;
            }
            // Polls every 5 ms until a message waits or MS has passed; a failing GetMailslotInfo
            // also ends the wait. With MS 0 the loop checks once and stops.
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
            std::uint32_t nextSize = MailslotNoMessage;
            std::uint32_t waiting = 0;
            while (transport.GetMailslotInfo(slots[slot], &nextSize, &waiting)
                && nextSize == MailslotNoMessage && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::uint32_t got = 0;
            // Only a waiting message is read; a timeout or a failed read both answer NONE.
            if (nextSize != MailslotNoMessage
                && transport.ReadFile(
                    slots[slot], buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got)) {
                Say("DATA " + Escape(std::string(buffer.data(), got)));
            } else {
                Say("NONE");
            }
        } else if (command == "enum") {
            // A zero-filled NetResource serves as the root, whose children are workgroups, each
            // listed again for its computers. Only a failing root listing gives ENUMFAIL; a
            // failing workgroup listing prints its WG line with no PC lines, and END always closes
            // the answer.
            NetResource top {};
            std::vector<NetResource> workgroups;
            int code = 0;
            ListContainer(transport, &top, &workgroups, &code);
            if (code != 0) {
                Say("ENUMFAIL " + std::to_string(code));
                continue;
            }
            for (const NetResource& workgroup : workgroups) {
                Say("WG " + workgroup.lpRemoteName.value_or("") + " " + workgroup.lpProvider.value_or(""));
                NetResource container = workgroup;
                std::vector<NetResource> computers;
                ListContainer(transport, &container, &computers, &code);
                for (const NetResource& computer : computers) {
                    Say("PC " + workgroup.lpRemoteName.value_or("") + " "
                        + computer.lpRemoteName.value_or(""));
                }
            }
            Say("END");
        } else if (command == "counters") {
            TransportCounters c = transport.Counters();
            std::ostringstream out;
            // Counters are separated by blanks and no_slot comes last without one, so a search for
            // "name=value " matches every counter but the last.
            out << "COUNTERS received=" << c.packetsReceived << " delivered=" << c.datagramsDelivered
                << " malformed=" << c.droppedMalformed << " foreign_workgroup=" << c.droppedForeignWorkgroup
                << " foreign_source=" << c.droppedForeignSource << " oversize=" << c.droppedOversize
                << " buffer_full=" << c.droppedBufferFull << " other_target=" << c.droppedOtherTarget
                << " no_slot=" << c.droppedNoSlot;
            Say(out.str());
        } else if (command == "quit") {
            // The transport object is destroyed as main returns; a blank line gets no answer at
            // all.
            Say("BYE");
            return 0;
        } else if (!command.empty()) {
            Say("FAIL unknown command");
        }
    }
    return 0;
}
