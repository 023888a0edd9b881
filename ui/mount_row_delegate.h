// Draws the mountpoint list's cells. The highlighted row keeps its own
// background, lightly tinted with the system highlight colour, and its text
// colour (red or blue by the record's status, else black), with a frame in
// the highlight colour around the row: status colours stay readable on the
// highlighted row in light and dark desktop themes alike, whether or not the
// list has the focus.
#pragma once

#include <QStyledItemDelegate>

namespace corvane {

class MountRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The background of the highlighted row: `row` with a fifth of `highlight`.
    static QColor HighlightedBackground(const QColor& row, const QColor& highlight);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace corvane
