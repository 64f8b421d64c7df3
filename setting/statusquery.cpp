#include "statusquery.h"

namespace {

constexpr char KindQuery = '?';
constexpr char KindAnswer = '!';
constexpr const char* QueryWord = "Cond"; // the word of StatusQueryBody

// Host mode lists every computer and shows what each answered; guest mode lists only the hosts.
void FindOrAppend(NamedIconList& computers, const std::string& name, int icon)
{
    const int index = computers.Find(name);
    if (index >= 0)
        computers.SetIcon(index, icon);
    else
        computers.Append(name, icon);
}

} // namespace

std::string StatusAnswerBody(ChatRole role)
{
    switch (role) {
    case ChatRole::Ready:
        return "!Ready";
    case ChatRole::Guest:
        return "!Guest";
    case ChatRole::Host:
        return "!Host";
    default:
        return "!None";
    }
}

int StatusFromWord(const std::string& word)
{
    if (word == "Ready")
        return IconReady;
    if (word == "Guest")
        return IconGuest;
    if (word == "Host")
        return IconHost;
    return IconNone;
}

void OnSysMail(StatusDialog& dialog)
{
    MailEndpoint& sys = dialog.Sys();
    std::string sender;
    std::string body;
    // Bodies of any length are read whole: a long one can be neither the query nor a status word, so
    // it is ignored or, behind "!", reads as status 0 like any other unknown word.
    while (sys.Receive(sender, body)) {
        const char kind = body.empty() ? '\0' : body[0];
        const std::string word = body.size() < 2 ? std::string() : body.substr(1);
        if (kind == KindQuery) {
            if (word == QueryWord)
                sys.Send(sender, StatusAnswerBody(dialog.CurrentRole()));
            continue;
        }
        if (kind != KindAnswer)
            continue;
        const int status = StatusFromWord(word);
        if (dialog.Mode() == DialogMode::Host)
            FindOrAppend(dialog.Computers(), sender, status);
        else if (status == IconHost)
            FindOrAppend(dialog.Computers(), sender, IconHost);
    }
}
