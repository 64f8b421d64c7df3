/*
 * Checks the two mailslot path forms, "\\.\mailslot\NAME" to create and "\\HOST\mailslot\NAME" to
 * write, by splitting off host and slot and then validating each part.
 */
#include "slotpath.h"

#include "wirepacket.h"

namespace {

constexpr std::string_view MailslotWord = "\\mailslot\\";

// Splits "\\HOST\mailslot\NAME" into HOST and NAME without judging them.
bool SplitPath(std::string_view path, std::string_view* host, std::string_view* slot)
{
    // The host part runs from after the two leading backslashes to the next backslash. For
    // "\\PC2\mailslot\SYS" that gives host "PC2" and slot "SYS".
    if (path.substr(0, 2) != "\\\\") {
        return false;
    }
    path.remove_prefix(2);
    std::size_t end = path.find('\\');
    if (end == std::string_view::npos || path.substr(end, MailslotWord.size()) != MailslotWord) {
        return false;
    }
    *host = path.substr(0, end);
    *slot = path.substr(end + MailslotWord.size());
    return true;
}

} // namespace

bool ParseCreatePath(std::string_view path, std::string* slot)
{
    std::string_view host;
    std::string_view name;
    // A slot can be created only on this computer, so the host must be exactly ".".
    if (!SplitPath(path, &host, &name) || host != "." || !IsValidSlotName(name)) {
        return false;
    }
    *slot = std::string(name);
    return true;
}

bool ParseWritePath(std::string_view path, std::string* target, std::string* slot)
{
    std::string_view host;
    std::string_view name;
    if (!SplitPath(path, &host, &name) || !IsValidSlotName(name)) {
        return false;
    }
    // "." skips the wire-name check because it is not a real computer name. CreateFile replaces it
    // with this computer's name.
    if (host != "." && !IsValidWireName(host, MaxWireNameBytes, true)) {
        return false;
    }
    *target = std::string(host);
    *slot = std::string(name);
    return true;
}
