// Delivers arbitrary datagrams to a vrNetMail on the in-memory network and drives it by its poll timer,
// as a chat window does: on every notification the handler takes (sender, body) pairs with Receive until
// it fails, and answers some of them with Send. A model of the reading pass (text up to the first zero
// byte, a repeat within one pass dropped, the empty first text dropped) predicts the queue, and every
// pair must be the text split at its first backslash.

#include "fakenetwork.h"
#include "fakeprovider.h"
#include "fuzzcheck.h"
#include "manualtimer.h"
#include "recordingwindow.h"
#include "vrnetmail.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr const char* LocalComputer = "PC1";
constexpr const char* SlotName = "SYS";
constexpr int NotifyOffset = 10;

// What one reading pass queues from the datagrams waiting in the slot.
std::vector<std::string> ExpectedPass(const std::vector<std::string>& waiting)
{
    std::vector<std::string> queued;
    std::string last;
    for (const std::string& datagram : waiting) {
        std::string text(datagram.c_str(), strnlen(datagram.c_str(), datagram.size()));
        if (datagram.size() > vrNetMail::ReceiveBufferBytes)
            text.clear();
        if (text != last) {
            queued.push_back(text);
            last = text;
        }
    }
    return queued;
}

std::string UpToZero(const std::string& text)
{
    return std::string(text.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    FakeNetwork network;
    FakeComputer& local = network.AddComputer(LocalComputer);
    network.AddComputer("PC2");
    ScriptedProvider names;
    names.AddDomain("WORKGROUP", {LocalComputer, "PC2"});
    ManualTimerFactory timers;
    RecordingWindow window;
    vrNetMail mail(MakeFakePlatform(local, names, timers));
    mail.SetNotifyOffset(NotifyOffset);
    FUZZ_CHECK(mail.Open(&window, SlotName));

    std::deque<std::string> model; // what ReceiveQueue must hold
    const bool answer = provider.ConsumeBool();
    window.onMessage = [&](const RecordingWindow::Message& message) {
        FUZZ_CHECK(message.message == WmUser + NotifyOffset);
        FUZZ_CHECK(message.wParam == model.size());
        FUZZ_CHECK(mail.ReceiveQueue == model);
        std::string sender;
        std::string body;
        for (;;) {
            const bool expectPair = !model.empty() && model.front().find('\\') != std::string::npos;
            const std::string text = model.empty() ? std::string() : model.front();
            if (!model.empty())
                model.pop_front();
            const bool received = mail.Receive(sender, body);
            FUZZ_CHECK(received == expectPair);
            if (!received) {
                FUZZ_CHECK(sender.empty() && body.empty());
                break;
            }
            const std::size_t split = text.find('\\');
            FUZZ_CHECK(sender == text.substr(0, split));
            FUZZ_CHECK(body == text.substr(split + 1));
            if (!answer)
                continue;
            // Answer the sender: the datagram written is LocalName, a backslash, the body up to its first
            // zero byte, and the terminating zero, to the slot of the same name.
            const std::size_t before = network.written.size();
            const bool sent = mail.Send(sender, body);
            if (!sent) {
                FUZZ_CHECK(network.written.size() == before);
                continue;
            }
            FUZZ_CHECK(network.written.size() == before + 1);
            const FakeNetwork::Datagram& datagram = network.written.back();
            FUZZ_CHECK(datagram.bytes == std::string(LocalComputer) + "\\" + UpToZero(body) + '\0');
            FUZZ_CHECK(datagram.path == "\\\\" + UpToZero(sender) + "\\mailslot\\" + SlotName);
        }
    };

    while (provider.remaining_bytes() > 0) {
        const int count = provider.ConsumeIntegralInRange<int>(0, 4);
        for (int i = 0; i < count; ++i)
            local.Deliver(SlotName, provider.ConsumeRandomLengthString(300));
        // Answers written during the last tick wait in the slot too.
        for (const std::string& text : ExpectedPass(local.Waiting(SlotName)))
            model.push_back(text);
        timers.Tick();
        FUZZ_CHECK(local.Waiting(SlotName).empty() || answer);
    }
    // Whatever waits is handed out by later ticks; nothing is ever lost or left behind.
    for (int tick = 0; tick < 8 && !(model.empty() && local.Waiting(SlotName).empty()); ++tick) {
        for (const std::string& text : ExpectedPass(local.Waiting(SlotName)))
            model.push_back(text);
        timers.Tick();
    }
    FUZZ_CHECK(mail.ReceiveQueue == model);
    FUZZ_CHECK(local.OpenWriteHandles() == 0);
    return 0;
}
