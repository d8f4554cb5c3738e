// libFuzzer target: one checksum line under any rules. The reader must never fault, and every
// line it accepts, written again by the writer in GNU and BSD form, must read back to the same
// method, hash and name; names must survive escaping and unescaping.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "checksum_lines.h"
#include "checksum_writer.h"
#include "fuzz_support.h"
#include "methods.h"
#include "name_escape.h"

namespace {

using namespace checksums;

// The first byte chooses the rules, so that the fuzzer explores every combination.
LineRules RulesOf(uint8_t choice) {
    const auto methods = Methods();
    LineRules rules;
    if ((choice & 0x08) != 0) {
        rules.onlyMethod = &methods[(choice & 0x07) % methods.size()];
    }
    rules.sfvFirst = (choice & 0x10) != 0;
    rules.asTheTools = (choice & 0x20) != 0;
    rules.separator = static_cast<NameSeparator>((choice >> 6) % 3);
    return rules;
}

void ExpectReadsBack(const ChecksumLine& line, const std::string& written, const char* form) {
    LineRules rules;
    rules.onlyMethod = line.method;
    const auto again = ParseChecksumLine(written, rules);
    fuzz::Expect(again.has_value(), std::string(form) + " line does not read back: " + written);
    fuzz::Expect(again->method == line.method, std::string(form) + " line changes its method");
    fuzz::Expect(again->expected == line.expected, std::string(form) + " line changes its hash");
    fuzz::Expect(again->name == line.name, std::string(form) + " line changes its name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string escaped = EscapeName(text);
    const auto unescaped = UnescapeName(escaped);
    fuzz::Expect(unescaped.has_value() && *unescaped == text, "a name does not survive escaping");

    const auto line = ParseChecksumLine(text, RulesOf(data[0]));
    if (!line) {
        return 0;
    }
    fuzz::Expect(line->method != nullptr, "a line read without a method");
    ExpectReadsBack(*line, GnuLine(line->expected, line->name), "GNU");
    ExpectReadsBack(*line, BsdLine(*line->method, line->expected, line->name), "BSD");
    return 0;
}
