// Fuzz target: a scripted user's file as the programs read it (KEL_UI_SCRIPT). Every line is a step
// or one fault naming its line; a step taken, written out again, is taken again as the same step.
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
    for (const auto& fault : faults)
        if (fault.rfind("line ", 0) != 0)
            std::abort();
    for (const auto& step : steps)
    {
        std::vector<std::string> again;
        const std::string line = step.verb + " " + step.a + (step.b.empty() ? "" : " " + step.b);
        const std::vector<kel::ui::ScriptStep> read = kel::ui::ParseScript(line, again);
        if (!again.empty() || read.size() != 1 || read[0].verb != step.verb || read[0].a != step.a ||
            read[0].b != step.b)
            std::abort();
    }
    return 0;
}
