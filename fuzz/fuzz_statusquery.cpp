// Feeds arbitrary datagrams to the status query handler in host and guest mode and every role. Only an
// exact "?Cond" is answered, always to its sender with the answer of the role; answers change the list
// by find-or-append (no name twice), and guest mode lists nothing but hosts; nothing else changes.

#include "chattypes.h"
#include "fakestatusdialog.h"
#include "fuzzcheck.h"
#include "statusquery.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> NamePool = {"PC1", "PC2", "pc2", "HOST", ""};
const std::vector<std::string> BodyPool
    = {"?Cond", "!Ready", "!Guest", "!Host", "!None", "!", "?", "?cond", "?Cond ", "!host", ""};

std::string Pick(FuzzedDataProvider& provider, const std::vector<std::string>& pool, std::size_t maxLength)
{
    if (provider.ConsumeBool())
        return pool[provider.ConsumeIntegralInRange<std::size_t>(0, pool.size() - 1)];
    return provider.ConsumeRandomLengthString(maxLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    FakeStatusDialog dialog("PC1");
    dialog.mode = provider.ConsumeBool() ? DialogMode::Host : DialogMode::Guest;
    // Roles outside 1 to 3 answer "!None".
    dialog.role = static_cast<ChatRole>(provider.ConsumeIntegralInRange<int>(-1, 4));
    if (dialog.mode == DialogMode::Host) {
        for (const std::string& name : {"PC1", "PC2"})
            dialog.computers.Append(name, IconNone);
    }

    while (provider.remaining_bytes() > 0) {
        const int batch = provider.ConsumeIntegralInRange<int>(1, 4);
        for (int i = 0; i < batch; ++i) {
            if (provider.ConsumeIntegralInRange<int>(0, 15) == 0)
                dialog.sys.DeliverRaw(provider.ConsumeRandomLengthString(40));
            else
                dialog.sys.Deliver(Pick(provider, NamePool, 20), Pick(provider, BodyPool, 120));
        }
        // Which datagrams the handler will take: up to and including the first without a backslash.
        std::vector<std::pair<std::string, std::string>> taken;
        for (const std::string& text : dialog.sys.queue) {
            const std::size_t split = text.find('\\');
            if (split == std::string::npos)
                break;
            taken.emplace_back(text.substr(0, split), text.substr(split + 1));
        }
        const std::vector<NamedIcon> before = dialog.computers.entries;
        const std::size_t sentBefore = dialog.sys.sent.size();
        OnSysMail(dialog);

        std::vector<FakeEndpoint::Sent> expectedAnswers;
        std::set<std::string> answeredBy; // senders of status answers that may touch the list
        for (const auto& [sender, body] : taken) {
            if (body == "?Cond")
                expectedAnswers.push_back({sender, StatusAnswerBody(dialog.role)});
            if (!body.empty() && body[0] == '!' && (dialog.mode == DialogMode::Host || body == "!Host"))
                answeredBy.insert(sender);
        }
        const std::vector<FakeEndpoint::Sent> answers(
            dialog.sys.sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), dialog.sys.sent.end());
        FUZZ_CHECK(answers == expectedAnswers);

        // Entries keep their order; new ones are appended; only answering senders change.
        const std::vector<NamedIcon>& after = dialog.computers.entries;
        FUZZ_CHECK(after.size() >= before.size());
        std::set<std::string> seen;
        for (std::size_t i = 0; i < after.size(); ++i) {
            FUZZ_CHECK(seen.insert(after[i].name).second);
            FUZZ_CHECK(after[i].icon >= IconNone && after[i].icon <= IconHost);
            if (dialog.mode == DialogMode::Guest)
                FUZZ_CHECK(after[i].icon == IconHost);
            if (i < before.size()) {
                FUZZ_CHECK(after[i].name == before[i].name);
                if (after[i].icon != before[i].icon)
                    FUZZ_CHECK(answeredBy.count(after[i].name) == 1);
            } else {
                FUZZ_CHECK(answeredBy.count(after[i].name) == 1);
            }
        }
    }
    return 0;
}
