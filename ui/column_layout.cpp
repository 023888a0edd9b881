/*
 * Computes column widths as integer fractions of a table's width. The mountpoint list's columns
 * take shares of 364 parts after 21 pixels of scroll bar and border. The decoded-message table's
 * shares are out of 498 and are chosen by the tree's version and the high 16 bits of the selected
 * code.
 */
#include "ui/column_layout.h"

namespace corvane {

std::vector<int> MountListColumnWidths(int listWidth) {
    // The vertical scroll bar and the borders take 21 pixels.
    const long l = listWidth - 21;
    std::vector<int> widths;
    // 저장 fills the last 48 parts.
    for (long p : {116, 32, 42, 44, 42, -1, 40}) {
        if (p < 0) {
            widths.push_back(-1);
            continue;
        }
        // Integer division truncates: for a 500-pixel list, 479 * 32 / 364 = 42.
        widths.push_back(static_cast<std::int16_t>(l * p / 364));  // a 16-bit width
    }
    return widths;
}

std::vector<int> DecodedTableProportions(int treeVersion, std::uint32_t selectedCode) {
    // Only the high 16 bits choose the proportions; the low bits make no difference.
    const std::uint32_t kind = selectedCode >> 16;
    if (treeVersion == 2) {
        switch (kind) {
            case 0x0001:
            case 0x0010:
                return {40, 70, 80, 70, 80, 80};
            case 0x0002:
                return {0, 166, 164};
            case 0x0040:
                return {40, 84, 76, 76, 120};
            case 0x0080:
                return {40, 108, 108, 120};
            case 0x0100:
            case 0x0200:
                return {40, 138, 82, 128};
            default:
                return {};
        }
    }
    if (treeVersion == 3) {
        switch (kind) {
            case 0x8001:
            case 0x8008:
                return {40, 74, 80, 74, 74, 80};
            case 0x8002:
            case 0x8010:
            case 0x8080:
                return {0, 214};
            case 0x8020:
                return {40, 42, 48, 106, 48, 106};
            case 0x8040:
                return {40, 56, 56, 76, 56, 106};
            case 0x8100:
                return {40, 56, 130, 130, 68};
            case 0x8200:
                return {40, 56, 100, 100, 68, 60};
            default:
                return {};
        }
    }
    return {};
}

std::vector<int> DecodedTableColumnWidths(int treeVersion, std::uint32_t selectedCode,
                                          int tableWidth) {
    std::vector<int> widths = DecodedTableProportions(treeVersion, selectedCode);
    // A 996-pixel table is twice 498, so every proportion doubles and 40 becomes 80.
    for (int& w : widths) w = tableWidth * w / 498;
    return widths;
}

}  // namespace corvane
