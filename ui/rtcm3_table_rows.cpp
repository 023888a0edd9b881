/*
 * Builds the table rows shown for RTCM 3 records. Observation and MSM records give one row per
 * satellite or cell, with the record's count clamped to a fixed maximum. Ephemeris arrays are
 * walked by PRN or slot, and empty entries are skipped. Station messages become three-cell
 * name/value rows with an empty first cell.
 */
#include "ui/rtcm3_table_rows.h"

#include <algorithm>

#include "platform/clock.h"

namespace corvane {
namespace {

// Indices 0 to 3 give a code label; any other index gives an empty cell.
std::u16string CodeText(int code) {
    static const char16_t* const kTexts[4] = {u"C/A", u"P(Yd)", u"P(Yc)", u"P/Y"};
    return code >= 0 && code < 4 ? kTexts[code] : u"";
}

std::u16string CodeOnL2Text(int code) {
    // Index 0 has no label, so the cell stays empty, as it does for an out-of-range index.
    static const char16_t* const kTexts[4] = {u"", u"P", u"C/A", u"L2C"};
    return code >= 0 && code < 4 ? kTexts[code] : u"";
}

TableRow NameValue(const char16_t* name, std::u16string value) {
    return TableRow{u"", name, std::move(value)};
}

// The SV of a cell, empty when the row above shows the same satellite.
template <typename Cell>
std::u16string CellSat(const Cell* cells, int i) {
    // Only the previous cell is compared, so the SV is blanked within a run: sats 5, 5, 12 show
    // "5", "", "12". Cells of one satellite that are not adjacent each show it.
    return i > 0 && cells[i].sat == cells[i - 1].sat ? std::u16string()
                                                     : CellText("%d", cells[i].sat);
}

// A negative count gives no rows, and a count above `most` is cut to `most`.
int Clamp(int count, int most) { return std::clamp(count, 0, most); }

}  // namespace

TableRows GpsObservationRows(const Rec1004& rec) {
    TableRows rows;
    for (int i = 0; i < Clamp(rec.satCount, 32); ++i) {
        const Rec1004Sat& s = rec.sats[i];
        rows.push_back({CellText("%d", s.sat), CodeText(s.l1Code), CellText("%.2f", s.l1Phase),
                        CellText("%.2f", s.l1Cnr), CodeText(s.l2Code), CellText("%.2f", s.l2Phase),
                        CellText("%.2f", s.l2Cnr)});
    }
    return rows;
}

TableRows GloObservationRows(const Rec1012& rec) {
    TableRows rows;
    for (int i = 0; i < Clamp(rec.satCount, kGlonassSlots); ++i) {
        const Rec1012Sat& s = rec.sats[i];
        // GLONASS satellite numbers are shown plus 40, so sat 3 shows as 43. Phases get three
        // decimals here, against two for GPS.
        rows.push_back({CellText("%d", s.sat + 40), CodeText(s.l1Code), CellText("%.3f", s.l1Phase),
                        CellText("%.2f", s.l1Cnr), CodeText(s.l2Code), CellText("%.3f", s.l2Phase),
                        CellText("%.2f", s.l2Cnr)});
    }
    return rows;
}

TableRows AntennaPositionRows(const Rec1006& rec) {
    // An x of exactly zero counts as no position yet and gives no rows.
    if (rec.x == 0.0) return {};
    return {NameValue(u"X", CellText("%e", rec.x)), NameValue(u"Y", CellText("%e", rec.y)),
            NameValue(u"Z", CellText("%e", rec.z)),
            NameValue(u"H", CellText("%e", rec.antennaHeight))};
}

TableRows SystemParameterRows(const Rec1013& rec, std::int32_t gpsWeek, std::int32_t gpsSecond) {
    TableRows rows{NameValue(u"Modified Julian Day Number", CellText("%d", rec.mjd)),
                   NameValue(u"Seconds of Day(UTC)", CellText("%d", rec.secondsOfDay)),
                   NameValue(u"Leap Seconds, GPS-UTC", CellText("%d", rec.leapSeconds))};
    // Without a GPS week no date row is added. Otherwise t is the week times 604800 seconds plus
    // the second, shifted by a fixed offset: week 1, second 10 gives 604810 + 315964800 =
    // 316569610.
    if (gpsWeek != 0) {
        const std::int64_t t = static_cast<std::int64_t>(gpsWeek) * 604800 + gpsSecond + 315964800;
        const platform::CalendarTime c = platform::UtcTime(t);
        rows.push_back(NameValue(u"Current Date/Time(UTC)",
                                 CellText("%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                                          c.hour, c.minute, c.second)));
    }
    return rows;
}

TableRows DescriptorRows(const Rec1033& rec) {
    return {NameValue(u"Antenna Descriptor", NarrowCell(rec.antennaDescriptor, 32)),
            NameValue(u"Antenna Serial Number", NarrowCell(rec.antennaSerial, 32)),
            NameValue(u"Receiver Type Descriptor", NarrowCell(rec.receiverType, 32)),
            NameValue(u"Receiver Firmware Version", NarrowCell(rec.receiverFirmware, 32)),
            NameValue(u"Receiver Serial Number", NarrowCell(rec.receiverSerial, 32))};
}

TableRows GpsEphemerisRows(std::span<const Rec1019, 32> records) {
    TableRows rows;
    for (int prn = 1; prn <= 32; ++prn) {
        const Rec1019& e = records[prn - 1];
        // A week of zero marks a PRN with no ephemeris yet; array index prn - 1 holds PRN prn.
        if (e.week == 0) continue;
        rows.push_back({CellText("%d", prn), CellText("%d", e.accuracy), CodeOnL2Text(e.codeOnL2),
                        CellText("%e", e.idot), CellText("%d", e.iode), CellText("%e", e.deltaN),
                        CellText("%e", e.omega0)});
    }
    return rows;
}

TableRows GloEphemerisRows(std::span<const Rec1020, kGlonassSlots> records) {
    TableRows rows;
    for (int slot = 1; slot <= kGlonassSlots; ++slot) {
        const Rec1020& g = records[slot - 1];
        // A zero xDot marks an empty slot; slot n is shown as n + 40.
        if (g.xDot == 0.0) continue;
        // tk is shown as hh:mm:ss, with the half-minute field times 30 giving the seconds: 7, 15,
        // 1 gives "07:15:30".
        rows.push_back({CellText("%d", slot + 40), CellText("%d", g.fcn), CellText("%d", g.age),
                        CellText("%02d:%02d:%02d", g.tkHours, g.tkMinutes, g.tkHalfMinute * 30),
                        CellText("%d", g.tbMinutes), CellText("%e", g.gamma),
                        CellText("%e", g.tau)});
    }
    return rows;
}

TableRows Msm4Rows(const RecMsm4& rec) {
    TableRows rows;
    for (int i = 0; i < Clamp(rec.cellCount, 64); ++i) {
        const Msm4Cell& c = rec.cells[i];
        rows.push_back({CellSat(rec.cells, i), NarrowCell(c.signal, sizeof c.signal),
                        CellText("%e", c.finePseudorange), CellText("%e", c.finePhase),
                        CellText("%d", c.lockTime), CellText("%d", c.cnr)});
    }
    return rows;
}

TableRows Msm7Rows(const RecMsm7& rec) {
    TableRows rows;
    for (int i = 0; i < Clamp(rec.cellCount, 64); ++i) {
        const Msm7Cell& c = rec.cells[i];
        // MSM7 rows differ from MSM4 rows in a four-decimal CNR and an extra phase-rate column.
        rows.push_back({CellSat(rec.cells, i), NarrowCell(c.signal, sizeof c.signal),
                        CellText("%e", c.finePseudorange), CellText("%e", c.finePhase),
                        CellText("%d", c.lockTime), CellText("%.4f", c.cnr),
                        CellText("%.4f", c.finePhaseRate)});
    }
    return rows;
}

}  // namespace corvane
