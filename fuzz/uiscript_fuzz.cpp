// Fuzz target: a scripted user's file as the programs read it (KEL_UI_SCRIPT). Every line is a step
// or one fault naming its line, a fault of the whole script names it, no more faults are listed
// than the limit and no message quotes more than the limit of a line; a step taken, written out
// again, is taken again as the same step.
#include "uiscript_read.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> faults;
    const std::vector<kel::ui::ScriptStep> steps = kel::ui::ParseScript(text, faults);
    if (faults.size() > kel::ui::kMaxScriptFaults + 1)
        std::abort();
    for (const auto& fault : faults)
        // A quote escapes each byte in at most four; the rest of a message is short.
        if ((fault.rfind("line ", 0) != 0 && fault.rfind("the script ", 0) != 0) ||
            fault.size() > 4 * kel::ui::kMaxQuotedBytes + 300)
            std::abort();
    if (faults.empty() && (steps.empty() || steps.back().verb != "close"))
        std::abort();
    for (const auto& step : steps)
    {
        std::vector<std::string> again;
        const std::string line = step.verb + " " + step.a + (step.b.empty() ? "" : " " + step.b);
        const std::vector<kel::ui::ScriptStep> read = kel::ui::ParseScript(line + "\nclose\n", again);
        if (!again.empty() || read.size() != 2 || read[0].verb != step.verb || read[0].a != step.a ||
            read[0].b != step.b)
            std::abort();
    }
    return 0;
}
