// Text from a caster made safe for a terminal: nothing in it can move the
// cursor, change colours or reorder what is printed after it.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// `text` with every C0 control byte and DEL written as "\xNN"; when `text`
// is well-formed UTF-8, its C1 controls and the characters that reorder or
// hide text (bidirectional controls, zero-width characters, line and
// paragraph separators) as "\u{NNNN}" and the rest unchanged; otherwise
// (another code page) every byte from 0x80 as "\xNN", the exact bytes a
// shell's $'...' gives back.
std::string TerminalSafe(std::string_view text);

}  // namespace corvane
