/*
 * Keeps every row's values in one row-major cell array with a parallel null-flag array, FN entries
 * per slot, and all text in one byte area that string cells point into by offset and length.
 * NewSlot hands out slots, reusing freed ones first; InsertAt or AppendRow put them into the
 * stored order, and FreeSlot returns them. Each entry of FOrder carries a label that rises along
 * the order, so OrderPos can binary-search it, and Relabel renumbers when no gap is left. Replaced
 * text stays in the area, counted in FGarbage, until CompactText rebuilds the area from the in-use
 * slots.
 */
#include "qxRowData.h"

#include "qxErrors.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Gap between neighbouring labels after Relabel or an append; 2^20 leaves room for twenty midpoint
// inserts at one spot before a renumbering is needed.
constexpr qint64 kLabelStep = qint64(1) << 20;
// Shared by every table, so a bookmark kept across a reload never names a
// row of the new content.
std::atomic<quint32> gNextSerial{1};
} // namespace

TqxRowData::TqxRowData(TqxFieldDefs defs) : FDefs(std::move(defs)), FN(int(FDefs.size())) {}

// Reuses the most recently freed slot, else grows every per-slot array by one row; either way the
// row is reset to all nulls and given a fresh serial.
TqxRecId TqxRowData::NewSlot()
{
    TqxRecId r;
    if (!FFree.empty()) {
        r = FFree.back();
        FFree.pop_back();
    } else {
        // The new index must fit TqxRecId, so the slot count is capped at its maximum.
        if (FSerial.size() >= size_t(std::numeric_limits<TqxRecId>::max()))
            throw EKavelinErr(u"表的记录太多！"_s);
        r = TqxRecId(FSerial.size());
        FSerial.push_back(0);
        FLive.push_back(0);
        FLabel.push_back(0);
        FCells.resize(FCells.size() + size_t(FN));
        FNulls.resize(FNulls.size() + size_t(FN));
    }
    const size_t at = size_t(r) * size_t(FN);
    std::fill_n(FCells.begin() + qsizetype(at), FN, 0);
    std::fill_n(FNulls.begin() + qsizetype(at), FN, 1);
    // The shared counter can wrap; 0 is skipped because FSerial uses it to mark a free slot.
    quint32 serial = gNextSerial++;
    if (serial == 0)
        serial = gNextSerial++;
    FSerial[size_t(r)] = serial;
    return r;
}

// Nulling each field adds the row's text to FGarbage; serial 0 makes InUse false, so old bookmarks
// no longer resolve. FOrder is not touched here, so a live row must leave the order first.
void TqxRowData::FreeSlot(TqxRecId r)
{
    for (int f = 0; f < FN; ++f)
        SetNull(r, f);
    FSerial[size_t(r)] = 0;
    FLive[size_t(r)] = 0;
    FFree.push_back(r);
}

// For a string field the upper 32 bits of the old cell are added to FGarbage; a cell that is
// already null is 0 and adds nothing.
void TqxRowData::SetNull(TqxRecId r, int f)
{
    const size_t at = size_t(r) * size_t(FN) + size_t(f);
    if (FDefs[size_t(f)].Kind == TqxFieldKind::String)
        FGarbage += qsizetype(FCells[at] >> 32);
    FCells[at] = 0;
    FNulls[at] = 1;
}

void TqxRowData::SetCell(TqxRecId r, int f, quint64 bits)
{
    const size_t at = size_t(r) * size_t(FN) + size_t(f);
    FCells[at] = bits;
    FNulls[at] = 0;
}

// Returns the start offset of the appended bytes, which must fit 32 bits; when it would not, a
// forced compaction is tried before the table is refused.
quint32 TqxRowData::StoreText(QByteArrayView bytes)
{
    if (FText.size() + bytes.size() > qsizetype(std::numeric_limits<quint32>::max())) {
        CompactText(true);
        if (FText.size() + bytes.size() > qsizetype(std::numeric_limits<quint32>::max()))
            throw EKavelinErr(u"表的文字内容太多！"_s);
    }
    const auto offset = quint32(FText.size());
    const char* base = FText.constData();
    // The bytes may be a view into FText itself, such as a row of this table passed to SetRow.
    if (bytes.data() >= base && bytes.data() < base + FText.size()) {
        const QByteArray copy = bytes.toByteArray(); // appending may move the area it points into
        FText.append(copy);
    } else {
        FText.append(bytes);
    }
    return offset;
}

void TqxRowData::SetBytes(TqxRecId r, int f, QByteArrayView bytes)
{
    // The old value is nulled first so its text counts as garbage; empty text therefore ends as
    // null.
    SetNull(r, f);
    if (bytes.isEmpty())
        return;
    const quint32 offset = StoreText(bytes);
    SetCell(r, f, qxCell::FromText(offset, quint32(bytes.size())));
}

// The view may come from another table: text goes through SetBytes into this table's area, and
// other cells are copied as raw bits.
void TqxRowData::SetRow(TqxRecId r, const TqxRowView& from)
{
    for (int f = 0; f < FN; ++f) {
        if (from.IsNull(f))
            SetNull(r, f);
        else if (FDefs[size_t(f)].Kind == TqxFieldKind::String) {
            // A text that stays keeps its bytes: an edit of a number adds no text.
            if (const size_t at = size_t(r) * size_t(FN) + size_t(f); !FNulls[at] && Row(r).Bytes(f) == from.Bytes(f))
                continue;
            SetBytes(r, f, from.Bytes(f));
        } else {
            SetCell(r, f, from.Cells[f]);
        }
    }
}

// Only cell bits and null flags are copied, so both slots point at the same text bytes; the
// overwritten cells add nothing to FGarbage.
void TqxRowData::CopyRow(TqxRecId to, TqxRecId from)
{
    const size_t a = size_t(to) * size_t(FN);
    const size_t b = size_t(from) * size_t(FN);
    std::copy_n(FCells.begin() + qsizetype(b), FN, FCells.begin() + qsizetype(a));
    std::copy_n(FNulls.begin() + qsizetype(b), FN, FNulls.begin() + qsizetype(a));
}

// Text compares by content, not by offset, so a view from another table can match.
bool TqxRowData::RowEquals(TqxRecId r, const TqxRowView& other) const
{
    const TqxRowView mine = Row(r);
    for (int f = 0; f < FN; ++f) {
        if (mine.IsNull(f) != other.IsNull(f))
            return false;
        if (mine.IsNull(f))
            continue;
        if (FDefs[size_t(f)].Kind == TqxFieldKind::String) {
            if (mine.Bytes(f) != other.Bytes(f))
                return false;
        } else if (mine.Cells[f] != other.Cells[f]) {
            return false;
        }
    }
    return true;
}

// The binary search relies on labels rising along FOrder; the last check returns -1 if the entry
// found is another row.
int TqxRowData::OrderPos(TqxRecId r) const
{
    if (!IsLive(r))
        return -1;
    const qint64 label = FLabel[size_t(r)];
    const auto it = std::lower_bound(FOrder.begin(), FOrder.end(), label,
                                     [this](TqxRecId x, qint64 l) { return FLabel[size_t(x)] < l; });
    return it != FOrder.end() && *it == r ? int(it - FOrder.begin()) : -1;
}

// Picks a label for position pos: 0 for an empty order, one step past either end, else the
// midpoint of the neighbours. For example, neighbours 0 and 1048576 give 524288, while neighbours
// 5 and 6 leave no room and give nullopt. Labels beyond 2^61 are refused too, keeping later steps
// far from qint64 overflow.
std::optional<qint64> TqxRowData::LabelAt(int pos) const
{
    const auto count = int(FOrder.size());
    qint64 label;
    if (count == 0) {
        label = 0;
    } else if (pos == count) {
        label = FLabel[size_t(FOrder.back())] + kLabelStep;
    } else if (pos == 0) {
        label = FLabel[size_t(FOrder.front())] - kLabelStep;
    } else {
        const qint64 lo = FLabel[size_t(FOrder[size_t(pos - 1)])];
        const qint64 hi = FLabel[size_t(FOrder[size_t(pos)])];
        if (hi - lo < 2)
            return std::nullopt;
        label = lo + (hi - lo) / 2;
    }
    if (std::abs(label) > (qint64(1) << 61))
        return std::nullopt;
    return label;
}

void TqxRowData::InsertAt(int pos, TqxRecId r)
{
    std::optional<qint64> label = LabelAt(pos);
    // After Relabel the neighbours are kLabelStep apart, so the second LabelAt finds room.
    if (!label) {
        Relabel();
        label = LabelAt(pos);
    }
    FLabel[size_t(r)] = *label;
    FLive[size_t(r)] = 1;
    FOrder.insert(FOrder.begin() + pos, r);
}

// The slot stays in use with its label; only its place in the order and its live flag go.
void TqxRowData::RemoveAt(int pos)
{
    FLive[size_t(FOrder[size_t(pos)])] = 0;
    FOrder.erase(FOrder.begin() + pos);
}

// Old live flags are cleared before the new ones are set, so a row in both orders stays live;
// labels are then renumbered from 0.
void TqxRowData::SetOrder(std::vector<TqxRecId> order)
{
    for (const TqxRecId r : FOrder)
        FLive[size_t(r)] = 0;
    FOrder = std::move(order);
    for (const TqxRecId r : FOrder)
        FLive[size_t(r)] = 1;
    Relabel();
}

TqxRecId TqxRowData::AppendRow()
{
    const TqxRecId r = NewSlot();
    // Appending only adds a step past the last label, so no LabelAt check is needed.
    FLabel[size_t(r)] = FOrder.empty() ? 0 : FLabel[size_t(FOrder.back())] + kLabelStep;
    FLive[size_t(r)] = 1;
    FOrder.push_back(r);
    return r;
}

void TqxRowData::Relabel()
{
    qint64 label = 0;
    for (const TqxRecId r : FOrder) {
        FLabel[size_t(r)] = label;
        label += kLabelStep;
    }
}

void TqxRowData::Reserve(qsizetype rows, qsizetype textBytes)
{
    FSerial.reserve(size_t(rows));
    FLive.reserve(size_t(rows));
    FLabel.reserve(size_t(rows));
    FOrder.reserve(size_t(rows));
    FCells.reserve(size_t(rows) * size_t(FN));
    FNulls.reserve(size_t(rows) * size_t(FN));
    FText.reserve(textBytes);
}

void TqxRowData::CompactText(bool force)
{
    // Unless forced, this runs only when the garbage is at least 1 MiB and at least half the area.
    // Every in-use slot is copied, live or not, so old copies and deleted rows keep their text;
    // cells that shared bytes through CopyRow each get their own copy.
    if (!force && (FGarbage < 1 << 20 || FGarbage * 2 < FText.size()))
        return;
    QByteArray text;
    text.reserve(std::max<qsizetype>(0, FText.size() - FGarbage));
    for (TqxRecId r = 0; r < SlotCount(); ++r) {
        if (FSerial[size_t(r)] == 0)
            continue;
        for (int f = 0; f < FN; ++f) {
            const size_t at = size_t(r) * size_t(FN) + size_t(f);
            if (FDefs[size_t(f)].Kind != TqxFieldKind::String || FNulls[at])
                continue;
            const QByteArrayView bytes = Row(r).Bytes(f);
            const auto offset = quint32(text.size());
            text.append(bytes);
            FCells[at] = qxCell::FromText(offset, quint32(bytes.size()));
        }
    }
    FText = std::move(text);
    FGarbage = 0;
}
