/*
 * Builds the table rows shown for RTCM 2 records, one row per satellite of a list or a single
 * position row. The satellite lists go through SatelliteRows, and the code, UDRE and UDRE-range
 * cells are made into text by the helpers here.
 */
#include "ui/rtcm2_table_rows.h"

#include "rtcm/udre_bounds.h"

namespace corvane {
namespace {

// A UDRE index from 0 to 3 picks a text; any other index leaves the cell empty.
std::u16string UdreText(int udre) {
    static const char16_t* const kTexts[4] = {u"ε<=1", u"1<ε<=4", u"4<ε<=8", u"8<ε"};
    return udre >= 0 && udre < 4 ? kTexts[udre] : u"";
}

std::u16string CodeText(int pCode) { return pCode ? u"P" : u"C/A"; }

// The satellites of a list: up to the first slot whose sat is 0.
template <typename Sat, typename Fn>
TableRows SatelliteRows(const Sat (&sats)[kRtcm2MaxSats], Fn row) {
    TableRows rows;
    // A zero sat ends the list, so slots after it are not shown even if they are filled; a full
    // list gives kRtcm2MaxSats rows.
    for (int i = 0; i < kRtcm2MaxSats && sats[i].sat != 0; ++i) rows.push_back(row(sats[i]));
    return rows;
}

}  // namespace

// The health picks a row of kUdreBounds. A udre of 0 or below reads "ε<=b0", 1 to 14 reads between
// bounds udre-1 and udre (udre 3 gives "b2<ε<=b3"), and above 14 reads "ε>b14", so each row needs
// at least 15 bounds. A health outside the rows gives an empty text.
std::u16string UdreRangeText(int health, int udre) {
    if (health < 0 || health >= kUdreHealthRows) return {};
    const double* bounds = kUdreBounds[health];
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for
    // u"ε" + std::u16string (libstdc++'s insert at the front).
    std::u16string text;
    if (udre <= 0) {
        text.append(u"ε").append(CellText("<=%.3f", bounds[0]));
    } else if (udre <= 14) {
        text.append(CellText("%.3f", bounds[udre - 1]))
            .append(u"<ε")
            .append(CellText("<=%.3f", bounds[udre]));
    } else {  // beyond the last bound of the row
        text.append(u"ε").append(CellText(">%.3f", bounds[14]));
    }
    return text;
}

TableRows CorrectionRows(const Rec01& rec) {
    return SatelliteRows(rec.sats, [&](const Rec01Sat& s) {
        return TableRow{
            CellText("%d", s.sat),       CellText("%d", s.scale),    UdreText(s.udre),
            CellText("%.2f", s.prc),     FixedOrZero("%.3f", s.rrc), CellText("%d", s.iod),
            CellText("%.1f", rec.zCount)};
    });
}

TableRows StationPositionRows(const Rec03& rec) {
    // An x of exactly zero counts as no position yet and gives no row.
    if (rec.x == 0.0) return {};
    return {TableRow{u"", CellText("%e", rec.x), CellText("%e", rec.y), CellText("%e", rec.z)}};
}

TableRows CarrierPhaseRows(const Rec18& rec) {
    return SatelliteRows(rec.sats, [&](const Rec18Sat& s) {
        return TableRow{CellText("%d", s.sat),       u"0",
                        CellText("%d", s.lossCount), CodeText(s.pCode),
                        CellText("%e", s.phase),     CellText("%.1f", rec.time)};
    });
}

TableRows PseudorangeRows(const Rec19& rec) {
    return SatelliteRows(rec.sats, [&](const Rec19Sat& s) {
        return TableRow{CellText("%d", s.sat), u"0", CodeText(s.pCode),
                        CellText("%e", s.pseudorange), CellText("%.1f", rec.time)};
    });
}

TableRows MultiSystemRows(const Rec41& rec) {
    return SatelliteRows(rec.sats, [&](const Rec41Sat& s) {
        return TableRow{CellText("%d", s.sat), UdreRangeText(rec.health, s.udre),
                        CellText("%d", s.iod), CellText("%e", s.prc), FixedOrZero("%.2f", s.iono)};
    });
}

}  // namespace corvane
