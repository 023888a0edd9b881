#include "ui/mount_row_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include "ui/mount_list_model.h"

namespace corvane {

QColor MountRowDelegate::HighlightedBackground(const QColor& row, const QColor& highlight) {
    auto mix = [](int a, int b) { return (a * 4 + b) / 5; };
    return QColor(mix(row.red(), highlight.red()), mix(row.green(), highlight.green()),
                  mix(row.blue(), highlight.blue()));
}

void MountRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // No focus frame of the view's own around a cell.
    option->state &= ~QStyle::State_HasFocus;
    if (!(option->state & QStyle::State_Selected)) return;
    // The row is drawn as an ordinary one (its text colour from the model)
    // over a tinted background; the frame follows in paint().
    option->state &= ~QStyle::State_Selected;
    const QColor highlight = option->palette.color(QPalette::Active, QPalette::Highlight);
    const QColor row = option->backgroundBrush.style() != Qt::NoBrush
                           ? option->backgroundBrush.color()
                           : option->palette.color(QPalette::Base);
    option->backgroundBrush = HighlightedBackground(row, highlight);
}

void MountRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!(option.state & QStyle::State_Selected)) return;
    // The frame: top and bottom of every cell, the outer edges of the first
    // and last column on screen.
    const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
    const QRect r = option.rect;
    constexpr int kWidth = 2;
    painter->save();
    painter->fillRect(QRect(r.left(), r.top(), r.width(), kWidth), highlight);
    painter->fillRect(QRect(r.left(), r.bottom() - kWidth + 1, r.width(), kWidth), highlight);
    if (const auto* view = qobject_cast<const QTableView*>(option.widget)) {
        const QHeaderView* header = view->horizontalHeader();
        const int visual = header->visualIndex(index.column());
        if (visual == 0) painter->fillRect(QRect(r.left(), r.top(), kWidth, r.height()), highlight);
        if (visual == header->count() - 1)
            painter->fillRect(QRect(r.right() - kWidth + 1, r.top(), kWidth, r.height()),
                              highlight);
    }
    painter->restore();
}

}  // namespace corvane
