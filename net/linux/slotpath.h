#pragma once

// The two mailslot path forms the endpoint writes, parsed strictly: anything else is refused.

#include <string>
#include <string_view>

// Parses "\\.\mailslot\NAME" (a slot of this computer) into *slot.
bool ParseCreatePath(std::string_view path, std::string* slot);

// Parses "\\TARGET\mailslot\NAME" into *target (a computer name, "*" for every computer of the
// workgroup, or "." for this computer) and *slot.
bool ParseWritePath(std::string_view path, std::string* target, std::string* slot);
