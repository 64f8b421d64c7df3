// kelbo-peer: a member of the network without a window, built on the same classes as the windows
// (the endpoints, the room rules, the status query and the whiteboard on the real raster canvas),
// for scripts, bots, servers without a display, and the end-to-end tests.

#include "cp932.h"
#include "kelbonetwork.h"
#include "rastercanvas.h"
#include "roomrules.h"
#include "statusquery.h"
#include "vrnetmail.h"
#include "whiteboard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Exit status for malformed arguments, unreadable settings or a failed network set-up.
constexpr int ExitBadArguments = 2;
// Exit status when the SYS or chat slot cannot be opened; the computers command returns the same 1
// when nothing is found.
constexpr int ExitNoSlot = 1;
// How long the status command waits for answers unless --wait is given.
constexpr int DefaultStatusWaitMs = 500;

// Prints one event a line, as JSON or as a readable line, and flushes so that a pipe sees it at once.
class EventPrinter {
public:
    // json selects compact JSON over the readable form for every line.
    explicit EventPrinter(bool json)
        : json_(json)
    {
    }

    // Compact JSON holds no newline, so fputc ends each event on its own line.
    void Print(const QJsonObject& event, const QString& readable)
    {
        const QByteArray line
            = json_ ? QJsonDocument(event).toJson(QJsonDocument::Compact) : readable.toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    // Errors go to standard output as events, so a script reading the stream sees them in order
    // with everything else.
    void Error(const QString& message)
    {
        Print(QJsonObject {{"event", "error"}, {"message", message}}, QStringLiteral("error: ") + message);
    }

private:
    bool json_;
};

// Names and text arrive as CP932 bytes and are converted for printing.
QString Show(const std::string& cp932)
{
    return Cp932::ToUnicode(cp932);
}

// The member list, telling every change as an event.
class EventMemberList : public VectorNamedIconList {
public:
    // Keeps a reference to the printer, so the printer must outlive the list.
    explicit EventMemberList(EventPrinter& printer)
        : printer_(printer)
    {
    }

    // Updates the list before printing, so the event reflects the changed list.
    void Append(const std::string& name, int icon) override
    {
        VectorNamedIconList::Append(name, icon);
        Member(name, icon);
    }
    // Prints the name at the index after the change, as a member event with the new icon.
    void SetIcon(int index, int icon) override
    {
        VectorNamedIconList::SetIcon(index, icon);
        Member(Name(index), icon);
    }
    // The name must be read before removal, because afterwards the index no longer refers to it.
    void Remove(int index) override
    {
        const std::string name = Name(index);
        VectorNamedIconList::Remove(index);
        printer_.Print(
            QJsonObject {{"event", "left"}, {"name", Show(name)}}, QStringLiteral("left ") + Show(name));
    }

private:
    // The readable form says "host" only for IconHost and "guest" for any other icon.
    void Member(const std::string& name, int icon)
    {
        printer_.Print(QJsonObject {{"event", "member"}, {"name", Show(name)}, {"icon", icon}},
            QStringLiteral("member %1 (%2)").arg(Show(name), icon == IconHost ? "host" : "guest"));
    }
    EventPrinter& printer_;
};

// A computer list that keeps nothing: a member in a room answers queries but collects no answers, so a
// stream of answers from ever new names cannot grow it.
class DiscardingList : public NamedIconList {
public:
    // Counts zero and drops every append, so whatever reads it sees an empty list.
    int Count() const override { return 0; }
    std::string Name(int) const override { return {}; }
    int Icon(int) const override { return 0; }
    void SetIcon(int, int) override { }
    void Append(const std::string&, int) override { }
    void Remove(int) override { }
    void Clear() override { }
};

// The control slot's side: answers status queries with the current role, and collects answers into a
// list when asked to (the status command).
class PeerStatus : public StatusDialog, public NotifyWindow {
public:
    // The state is referenced, not copied, so answers report the room's current role.
    PeerStatus(vrNetMail& sys, const RoomState& state)
        : sys_(sys)
        , state_(state)
    {
    }

    // Used only by the status command, before the query is sent; there is no way to switch back.
    void CollectAnswers() { collecting_ = true; }
    const VectorNamedIconList& Answers() const { return answers_; }

    ChatRole CurrentRole() const override { return state_.Role; }
    DialogMode Mode() const override { return DialogMode::Host; }
    // Answers go into answers_ only while collecting, and otherwise into the discarding list.
    NamedIconList& Computers() override
    {
        if (collecting_)
            return answers_;
        return discard_;
    }
    MailEndpoint& Sys() override { return sys_; }

    // WmUser + 10 pairs with the notification number 10 given to SetNotify in main. Any other
    // message is ignored and returns 0.
    long SendMessage(unsigned message, std::uintptr_t, std::intptr_t) override
    {
        if (message == WmUser + 10)
            OnSysMail(*this);
        return 0;
    }

private:
    vrNetMail& sys_;
    const RoomState& state_;
    bool collecting_ = false;
    VectorNamedIconList answers_;
    DiscardingList discard_;
};

// Draw options of a member without option buttons: the commands it sends carry their own.
DrawOptions DefaultOptions()
{
    return DrawOptions {};
}

// The chat slot's side: the room rules act on this, as they act on the chat window.
class PeerRoom : public ChatRoom, public NotifyWindow {
public:
    // whiteboard_ is constructed after canvas_, because the members are declared in that order and
    // it draws on it. The send lambda reads state_.RoomName when it runs, so bodies go to
    // whichever room is current.
    PeerRoom(vrNetMail& chat, EventPrinter& printer, QString canvasPath)
        : chat_(chat)
        , printer_(printer)
        , members_(printer)
        , canvasPath_(std::move(canvasPath))
        , whiteboard_(
              canvas_, DefaultOptions, [this](const std::string& body) { chat_.Send(state_.RoomName, body); })
    {
        state_.Role = ChatRole::Ready;
    }

    RoomState& State() override { return state_; }
    NamedIconList& Members() override { return members_; }
    MailEndpoint& Chat() override { return chat_; }

    // The text rule logs two entries a message: the name with ">>", then the text.
    void AppendLog(const std::string& line) override
    {
        if (!pendingName_) {
            std::string name = line;
            if (name.size() >= 2 && name.compare(name.size() - 2, 2, ">>") == 0)
                name.resize(name.size() - 2);
            pendingName_ = std::move(name);
            return;
        }
        const QString name = Show(*pendingName_);
        pendingName_.reset();
        QString text = Show(line);
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        printer_.Print(QJsonObject {{"event", "text"}, {"name", name}, {"text", text}},
            QStringLiteral("text %1: %2").arg(name, text));
    }

    // Broadcasts the leave body to "*", then resets the state to not connected, Ready and no room,
    // and turns notification off with offset -1.
    void LeaveRoom() override
    {
        chat_.Send("*", LeaveBody(chat_.LocalName));
        state_.Connected = 0;
        state_.Role = ChatRole::Ready;
        state_.RoomName.clear();
        chat_.SetNotifyOffset(-1);
        // The area is written just before leaving empties it, as leaving empties the window's area.
        if (!canvasPath_.isEmpty() && !canvas_.SavePng(canvasPath_))
            printer_.Error(QStringLiteral("cannot write %1").arg(canvasPath_));
        // Clearing entries directly bypasses Remove, so leaving prints no "left" events.
        members_.entries.clear();
        canvas_.SetBrushColor(ColorWhite);
        canvas_.FillClipRect();
    }

    // Only sets a flag; the watch timer in main sees it and ends the loop.
    void ShowHostLeft() override
    {
        printer_.Print(QJsonObject {{"event", "hostleft"}}, QStringLiteral("hostleft"));
        hostLeft_ = true;
    }

    // Clears with ClearSender::None, so a received clear is not sent back out.
    void ClearDrawing() override
    {
        whiteboard_.DrawClearClick(Whiteboard::ClearSender::None);
        printer_.Print(QJsonObject {{"event", "clear"}}, QStringLiteral("clear"));
    }

    // A received clear goes through ClearDrawing, so it prints a "clear" event rather than a
    // "draw" event.
    void ApplyDrawCommand(const DrawCommand& c) override
    {
        if (c.Tool == DrawClear) {
            ClearDrawing();
            return;
        }
        whiteboard_.ApplyDrawCommand(c);
        printer_.Print(QJsonObject {{"event", "draw"}, {"tool", c.Tool}, {"width", c.PenWidth},
                           {"color", c.PenColor}, {"x0", c.X0}, {"y0", c.Y0}, {"x1", c.X1}, {"y1", c.Y1}},
            QStringLiteral("draw tool=%1 width=%2 color=%3 (%4,%5)-(%6,%7)")
                .arg(c.Tool)
                .arg(c.PenWidth)
                .arg(c.PenColor)
                .arg(c.X0)
                .arg(c.Y0)
                .arg(c.X1)
                .arg(c.Y1));
    }

    // WmUser + 20 pairs with the SetNotify(20, this) call in Enter.
    long SendMessage(unsigned message, std::uintptr_t, std::intptr_t) override
    {
        if (message == WmUser + 20)
            OnChatMail(*this);
        return 0;
    }

    // Enters the room: the host's own name as host, or HOST's as guest.
    bool Enter(ChatRole role, const std::string& roomName)
    {
        state_.Connected = 1;
        state_.Role = role;
        state_.RoomName = roomName;
        canvas_.SetBrushColor(ColorWhite);
        canvas_.FillClipRect();
        if (!chat_.Open(this, roomName)) {
            state_.Connected = 0;
            state_.Role = ChatRole::Ready;
            state_.RoomName.clear();
            chat_.SetNotifyOffset(-1);
            return false;
        }
        // Notifications are armed only after Open succeeds.
        chat_.SetNotify(20, this);
        printer_.Print(QJsonObject {{"event", "joined"}, {"room", Show(roomName)},
                           {"role", role == ChatRole::Host ? "host" : "guest"}},
            QStringLiteral("joined %1 as %2").arg(Show(roomName), role == ChatRole::Host ? "host" : "guest"));
        // The room is named after its host, so the first member listed is the host's name with
        // IconHost.
        members_.Append(roomName, IconHost);
        if (role != ChatRole::Host)
            chat_.Send("*", JoinBody(chat_.LocalName));
        return true;
    }

    // One line of standard input: a command or a chat line.
    void HandleInput(const QString& line)
    {
        if (line.startsWith(QLatin1Char('/'))) {
            HandleCommand(line);
            return;
        }
        if (line.isEmpty() || state_.Connected != 1)
            return;
        std::string text;
        // A line with a character outside CP932 is refused whole, rather than sent altered.
        if (!Cp932::FromUnicode(line, &text)) {
            printer_.Error(QStringLiteral("not sent: the line holds a character that CP932 cannot hold"));
            return;
        }
        // Sent as a text body holding this single line, under the local name.
        chat_.Send(state_.RoomName, TextBody(chat_.LocalName, {text}));
    }

    bool Connected() const { return state_.Connected == 1; }
    bool HostLeft() const { return hostLeft_; }
    bool QuitRequested() const { return quit_; }

private:
    // The command is the text up to the first space and rest is everything after it, so "/save a
    // b.png" saves to "a b.png".
    void HandleCommand(const QString& line)
    {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("/quit")) {
            // Only sets the flag, because the watch timer quits between events.
            quit_ = true;
        } else if (command == QLatin1String("/draw")) {
            // Parsing stops at the first token that is not an integer, so both the token count and
            // the number count must be 7. For example, "/draw 0 1 255 1 2 3 4" sends tool 0 in
            // width 1 and colour 255 from 1,2 to 3,4.
            const QStringList f = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            std::vector<std::int32_t> v;
            for (const QString& s : f) {
                bool ok = false;
                const int n = s.toInt(&ok);
                if (!ok)
                    break;
                v.push_back(n);
            }
            if (f.size() != 7 || v.size() != 7) {
                printer_.Error(QStringLiteral("usage: /draw TOOL WIDTH COLOR X0 Y0 X1 Y1"));
                return;
            }
            whiteboard_.SendDrawCommand(DrawCommand {v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
        } else if (command == QLatin1String("/clear")) {
            // A user clear both clears the local area and sends the clear body.
            whiteboard_.DrawClearClick(Whiteboard::ClearSender::User);
        } else if (command == QLatin1String("/raw")) {
            std::string body;
            if (!Cp932::FromUnicode(rest, &body)) {
                printer_.Error(QStringLiteral("not sent: the body holds a character that CP932 cannot hold"));
                return;
            }
            chat_.Send(state_.RoomName, body);
        } else if (command == QLatin1String("/save")) {
            // An empty path is reported with the same "cannot write" message as a failed write.
            if (rest.isEmpty() || !canvas_.SavePng(rest))
                printer_.Error(QStringLiteral("cannot write %1").arg(rest));
        } else {
            printer_.Error(QStringLiteral("unknown command %1").arg(command));
        }
    }

    vrNetMail& chat_;
    EventPrinter& printer_;
    RoomState state_;
    EventMemberList members_;
    // When empty, LeaveRoom writes no PNG.
    QString canvasPath_;
    RasterCanvas canvas_;
    Whiteboard whiteboard_;
    // Holds the name half of a text message until its text arrives; empty between messages.
    std::optional<std::string> pendingName_;
    bool hostLeft_ = false;
    bool quit_ = false;
};

// SIGINT and SIGTERM end the program through the event loop, by a byte on a socket pair.
int signalPipe[2] = {-1, -1};

// Does nothing but write() one byte, so the real work happens in the event loop; the result is
// deliberately ignored.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Calls onLine for every line of standard input and onEnd once it closes, from the event loop.
class LineReader : public QObject {
public:
    // Watches standard input with a read notifier and splits what arrives into lines.
    LineReader(std::function<void(const QString&)> onLine, std::function<void()> onEnd)
        : notifier_(STDIN_FILENO, QSocketNotifier::Read)
        , onLine_(std::move(onLine))
        , onEnd_(std::move(onEnd))
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { ReadSome(); });
    }

private:
    // A read of zero or less means end of input or an error. The notifier is then disabled so it
    // stops firing, any unterminated last line is delivered, and onEnd runs once.
    void ReadSome()
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            notifier_.setEnabled(false);
            if (!buffer_.isEmpty())
                onLine_(QString::fromUtf8(buffer_));
            buffer_.clear();
            onEnd_();
            return;
        }
        // Text after the last newline stays buffered for the next read. For example, reading
        // "ab\ncd" delivers "ab" and keeps "cd".
        buffer_.append(chunk, n);
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            onLine_(QString::fromUtf8(line));
        }
    }

    QSocketNotifier notifier_;
    std::function<void(const QString&)> onLine_;
    std::function<void()> onEnd_;
    QByteArray buffer_;
};

// Prints to standard error, not as an event, and returns the status for main to return.
int Fail(const QString& message, int status)
{
    std::fprintf(stderr, "kelbo-peer: %s\n", message.toLocal8Bit().constData());
    return status;
}

// Maps a status answer's icon to its word, with "None" for any unknown icon.
QString StatusWord(int icon)
{
    switch (icon) {
    case IconReady:
        return QStringLiteral("Ready");
    case IconGuest:
        return QStringLiteral("Guest");
    case IconHost:
        return QStringLiteral("Host");
    default:
        return QStringLiteral("None");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelbo-peer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELBO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A member of the Kelbo network without a window.\n\n"
        "Commands:\n"
        "  computers            print the enumerated computers, \"WORKGROUP<TAB>NAME\" a line;\n"
        "                       exit 1 when none is found\n"
        "  status [--wait MS]   broadcast \"?Cond\" and print each answering computer once,\n"
        "                       \"NAME<TAB>Ready|Guest|Host|None\", after MS (default 500)\n"
        "  serve                answer status queries as Ready until standard input closes or\n"
        "                       SIGINT/SIGTERM\n"
        "  host                 host a room named after this computer\n"
        "  join HOST            join HOST's room as a guest\n\n"
        "In host and join, standard input is read a line at a time: a plain line is sent as one\n"
        "chat line; /draw TOOL WIDTH COLOR X0 Y0 X1 Y1 sends a drawing command; /clear sends a\n"
        "clear; /raw BODY sends BODY unchanged to the room's host; /save FILE.png writes the\n"
        "drawing area as it stands; /quit or the end of input leaves the room and exits.\n"
        "Events are printed one a line (with --json, one JSON object a line: joined, member,\n"
        "left, text, draw, clear, hostleft, error).\n\n"
        "Settings: KELBO_COMPUTERNAME, KELBO_NETWORK (host[:PORT] | lan[:IFACE][:PORT]),\n"
        "KELBO_WORKGROUP; the options below win over them."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption nameOption(
        QStringLiteral("name"), QStringLiteral("This computer's name."), QStringLiteral("NAME"));
    const QCommandLineOption networkOption(QStringLiteral("network"),
        QStringLiteral("Network scope: host[:PORT] or lan[:IFACE][:PORT]."), QStringLiteral("SCOPE"));
    const QCommandLineOption workgroupOption(
        QStringLiteral("workgroup"), QStringLiteral("The workgroup."), QStringLiteral("NAME"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print events as JSON."));
    const QCommandLineOption canvasOption(QStringLiteral("canvas"),
        QStringLiteral("Write the drawing area as PNG when leaving the room."), QStringLiteral("FILE.png"));
    const QCommandLineOption waitOption(QStringLiteral("wait"),
        QStringLiteral("status: milliseconds to wait for answers (default 500)."), QStringLiteral("MS"));
    parser.addOptions({nameOption, networkOption, workgroupOption, jsonOption, canvasOption, waitOption});
    parser.addPositionalArgument(
        QStringLiteral("command"), QStringLiteral("computers, status, serve, host or join"));
    parser.addPositionalArgument(
        QStringLiteral("HOST"), QStringLiteral("join: the host computer"), QStringLiteral("[HOST]"));
    // Help and version are handled here, so each command's exit status is set by this function.
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(parser.errorText(), ExitBadArguments);
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kelbo-peer %s\n", KELBO_VERSION);
        return 0;
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return Fail(QStringLiteral("no command given (see --help)"), ExitBadArguments);
    const QString command = args.at(0);
    // join alone takes a second positional argument, the host.
    const bool needsHost = command == QLatin1String("join");
    static const QStringList commands {"computers", "status", "serve", "host", "join"};
    if (!commands.contains(command))
        return Fail(QStringLiteral("unknown command '%1' (see --help)").arg(command), ExitBadArguments);
    if (args.size() != (needsHost ? 2 : 1))
        return Fail(needsHost ? QStringLiteral("join needs exactly one HOST")
                              : QStringLiteral("%1 takes no argument").arg(command),
            ExitBadArguments);
    int waitMs = DefaultStatusWaitMs;
    if (parser.isSet(waitOption)) {
        bool ok = false;
        waitMs = parser.value(waitOption).toInt(&ok);
        // Anything that is not a whole number from 0 to 600000 is refused with status 2.
        if (!ok || waitMs < 0 || waitMs > 600000)
            return Fail(
                QStringLiteral("--wait needs a number of milliseconds from 0 to 600000"), ExitBadArguments);
    }
    std::string hostName;
    // The host name is converted to CP932 up front, so a bad name fails before any network set-up.
    if (needsHost && !Cp932::FromUnicode(args.at(1), &hostName))
        return Fail(QStringLiteral("HOST holds a character that CP932 cannot hold"), ExitBadArguments);

    // Only options actually given are filled in, so settings from elsewhere apply to the rest.
    SettingsOverrides overrides;
    if (parser.isSet(nameOption))
        overrides.computerName = parser.value(nameOption).toStdString();
    if (parser.isSet(networkOption))
        overrides.network = parser.value(networkOption).toStdString();
    if (parser.isSet(workgroupOption))
        overrides.workgroup = parser.value(workgroupOption).toStdString();
    std::string error;
    // Returns null and fills error on failure.
    std::unique_ptr<KelboNetwork> network = KelboNetwork::Create(overrides, &error);
    if (!network)
        return Fail(QString::fromStdString(error), ExitBadArguments);
    const NetPlatform platform = network->Platform();

    EventPrinter printer(parser.isSet(jsonOption));

    if (command == QLatin1String("computers")) {
        vrNetworkEnum neighbourhood(*platform.provider);
        if (!neighbourhood.Enumerate())
            return Fail(QStringLiteral("no computer found on the network"), 1);
        // ComputerDomain holds 1-based indexes into DomainNames. For example, 2 picks
        // DomainNames[1], while 0, an out-of-range index or a missing entry prints an empty
        // workgroup.
        for (std::size_t k = 0; k < neighbourhood.ComputerNames.size(); ++k) {
            std::string workgroup;
            if (k < neighbourhood.ComputerDomain.size()) {
                const auto d = neighbourhood.ComputerDomain[k];
                if (d >= 1 && static_cast<std::size_t>(d) <= neighbourhood.DomainNames.size())
                    workgroup = neighbourhood.DomainNames[static_cast<std::size_t>(d) - 1];
            }
            std::printf("%s\t%s\n", Show(workgroup).toUtf8().constData(),
                Show(neighbourhood.ComputerNames[k]).toUtf8().constData());
        }
        return 0;
    }

    // Every other command opens the control slot first, as the window does when it is shown.
    vrNetMail sysMail(platform);
    vrNetMail chatMail(platform);
    // The room is created before status because status holds a reference to the room's state.
    PeerRoom room(chatMail, printer, parser.value(canvasOption));
    PeerStatus status(sysMail, room.State());
    // Under serve, host and join, this slot is what answers other computers' status queries.
    if (!sysMail.Open(&status, "SYS"))
        return Fail(QStringLiteral("cannot open the control slot SYS (no network, or SYS is held by another "
                                   "program with this computer name)"),
            ExitNoSlot);
    // The 10 pairs with WmUser + 10 in PeerStatus::SendMessage.
    sysMail.SetNotify(10, &status);

    // Answers arrive through the event loop during the wait. The timer prints each collected entry
    // and quits, so exec returns the loop's status.
    if (command == QLatin1String("status")) {
        status.CollectAnswers();
        sysMail.Send("*", StatusQueryBody);
        QTimer::singleShot(waitMs, &app, [&] {
            const VectorNamedIconList& answers = status.Answers();
            for (const NamedIcon& entry : answers.entries)
                std::printf("%s\t%s\n", Show(entry.name).toUtf8().constData(),
                    StatusWord(entry.icon).toUtf8().constData());
            std::fflush(stdout);
            app.quit();
        });
        return app.exec();
    }

    // serve, host and join run until standard input closes, /quit, a signal, or the host leaving.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return Fail(QStringLiteral("cannot set up signal handling"), 1);
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] { app.quit(); });
    // The struct is zeroed, so no flags are set; the empty mask blocks no other signals while the
    // handler runs.
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Ignoring SIGPIPE lets a write to a closed reader fail instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // The host names its room after its own local name, while a guest uses the HOST argument.
    if (command == QLatin1String("host") || command == QLatin1String("join")) {
        const bool hosting = command == QLatin1String("host");
        const std::string roomName = hosting ? sysMail.LocalName : hostName;
        if (!room.Enter(hosting ? ChatRole::Host : ChatRole::Guest, roomName))
            return Fail(QStringLiteral("cannot open the chat slot %1").arg(Show(roomName)), ExitNoSlot);
    }

    // End of input quits the loop like /quit does; each line goes to the room whether or not a
    // room is entered.
    LineReader input([&](const QString& line) { room.HandleInput(line); }, [&] { app.quit(); });
    // Commands and the host's departure are looked at between events; quitting from inside the
    // handlers would cut a drain of the queue short.
    QTimer watch;
    // Polls every 20 ms for /quit or the host's departure.
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (room.QuitRequested() || room.HostLeft())
            app.quit();
    });
    watch.start(20);

    // After the loop, a room still entered is left properly: the leave is sent and the PNG
    // written. serve never enters a room, so nothing happens for it.
    app.exec();
    if (room.Connected())
        room.LeaveRoom();
    return 0;
}
