#pragma once

#include "chattypes.h"
#include "mailendpoint.h"

#include <string>

enum class DialogMode { Host, Guest };

// What the status query handler needs of the connection dialog.
class StatusDialog {
public:
    virtual ~StatusDialog() = default;
    // Frm_Chat's Role at this moment.
    virtual ChatRole CurrentRole() const = 0;
    virtual DialogMode Mode() const = 0;
    virtual NamedIconList& Computers() = 0;
    // The control slot's endpoint (SysMail).
    virtual MailEndpoint& Sys() = 0;
};

constexpr const char* StatusQueryBody = "?Cond";

// The answer body for a role: "!Ready", "!Guest", "!Host", "!None".
std::string StatusAnswerBody(ChatRole role);
// The status icon an answer word gives: Ready 1, Guest 2, Host 3, anything else 0.
int StatusFromWord(const std::string& word);

// The handler of the control slot's notification: answers "?Cond" by the role, applies "!" answers to
// the computer list by the mode, ignores everything else; stops at the first Receive that fails.
void OnSysMail(StatusDialog& dialog);
