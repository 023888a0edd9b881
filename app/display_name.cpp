/*
 * Makes mountpoint names safe for display. The name bytes are decoded by NameToWide. VisibleText
 * then writes each character in the control, format, surrogate, or line or paragraph separator
 * categories as an escape, and passes every other character through.
 */
#include "app/display_name.h"

#include <QList>
#include <cstring>

#include "platform/text_encoding.h"

namespace corvane {
namespace {

bool ShownAsEscape(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString VisibleText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const uint u : text.toUcs4()) {
        const char32_t c = u;
        if (!ShownAsEscape(c)) {
            out += QString::fromUcs4(&c, 1);
        } else {
            const QString hex = QString::number(static_cast<uint>(c), 16).toUpper();
            out += c <= 0xFFFF ? QStringLiteral("\\u") + hex.rightJustified(4, u'0')
                               : QStringLiteral("\\u{") + hex + u'}';
        }
    }
    return out;
}

QString DisplayName(std::string_view nameBytes) {
    return VisibleText(QString::fromStdU16String(platform::NameToWide(nameBytes)));
}

QString DisplayName(const MountpointEntry& entry) {
    // strnlen stops at the end of the field, so a name that fills the field without a terminating
    // NUL still uses all of its bytes.
    return DisplayName(std::string_view(entry.name, strnlen(entry.name, sizeof entry.name)));
}

}  // namespace corvane
