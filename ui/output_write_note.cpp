/*
 * Turns a mountpoint's write episodes into the note its row shows. OutputWriteNote gives one line
 * per episode, in the order given, and AnyWriteFailing tells whether any episode has not resumed.
 */
#include "ui/output_write_note.h"

#include <QDateTime>
#include <QStringList>

namespace corvane {
namespace {

// Gives the short tag of each output; any other value reads "?".
QString OutputLabel(ChannelOutput output) {
    switch (output) {
        case ChannelOutput::Raw:
            return QStringLiteral("BIN");
        case ChannelOutput::Text:
            return QStringLiteral("DEC");
        case ChannelOutput::Rinex:
            return QStringLiteral("RNX");
        default:
            return QStringLiteral("?");
    }
}

}  // namespace

QString OutputWriteNote(const std::vector<OutputWriteEpisode>& episodes) {
    QStringList lines;
    for (const OutputWriteEpisode& e : episodes) {
        const QString since =
            QDateTime::fromSecsSinceEpoch(e.since).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString file =
            QString::fromLocal8Bit(e.path.data(), static_cast<qsizetype>(e.path.size()));
        const QString reason =
            QString::fromLocal8Bit(e.reason.data(), static_cast<qsizetype>(e.reason.size()));
        if (!e.resumed) {
            lines << QStringLiteral("%1 저장 실패 %2부터: %3 (%4)")
                         .arg(OutputLabel(e.output), since, file, reason);
        } else {
            lines << QStringLiteral("%1 저장 재개: %2부터 %3 바이트 손실: %4 (%5)")
                         .arg(OutputLabel(e.output), since)
                         .arg(e.lostBytes)
                         .arg(file, reason);
        }
    }
    return lines.join(u'\n');
}

// Stops at the first episode that has not resumed; an empty list gives false.
bool AnyWriteFailing(const std::vector<OutputWriteEpisode>& episodes) {
    for (const OutputWriteEpisode& e : episodes)
        if (!e.resumed) return true;
    return false;
}

}  // namespace corvane
