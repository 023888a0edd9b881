// Mountpoint names as the windows show them. A name is read as UTF-8 when
// it is well-formed UTF-8 and as the Korean code page 949 otherwise; every
// control, format (bidirectional, zero-width) and separator character is
// written out visibly, as "\u202E", so that no name can reorder or hide the
// text around it.
#pragma once

#include <QString>
#include <string_view>

#include "net/mountpoint_entry.h"

namespace corvane {

// `text` with every control, format and line or paragraph separator
// character (and every lone surrogate) written as "\uXXXX" ("\u{XXXXX}"
// beyond U+FFFF).
QString VisibleText(const QString& text);

// The name bytes a caster sent, decoded for display and made visible.
QString DisplayName(std::string_view nameBytes);
QString DisplayName(const MountpointEntry& entry);

}  // namespace corvane
