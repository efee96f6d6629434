#include "widgets/HeaderLayout.h"

#include <algorithm>

namespace zentrix::gui {

namespace {

QStringList partsOf(const QString& caption)
{
    QStringList parts = caption.split(u'|');
    for (QString& p : parts)
        p = p.trimmed();
    return parts;
}

// True when the captions of columns a and b agree on their parts 0..level.
bool samePath(const QList<QStringList>& parts, int a, int b, int level)
{
    for (int k = 0; k <= level; ++k)
        if (parts[a][k] != parts[b][k])
            return false;
    return true;
}

} // namespace

HeaderLayout HeaderLayout::build(const QStringList& captions, int minLevels)
{
    HeaderLayout layout;
    QList<QStringList> parts;
    parts.reserve(captions.size());
    layout.levelCount = std::max(1, minLevels);
    for (const QString& caption : captions) {
        parts.append(partsOf(caption));
        layout.levelCount = std::max(layout.levelCount, int(parts.last().size()));
    }
    const int n = int(parts.size());

    // Upper cells: level k of a column exists when its caption has more than k + 1 parts.
    for (int level = 0; level < layout.levelCount - 1; ++level) {
        int i = 0;
        while (i < n) {
            if (parts[i].size() <= level + 1) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < n && parts[j + 1].size() > level + 1 && samePath(parts, i, j + 1, level))
                ++j;
            HeaderCell cell;
            cell.level = level;
            cell.levelSpan = 1;
            cell.first = i;
            cell.last = j;
            cell.text = parts[i][level];
            layout.cells.append(cell);
            i = j + 1;
        }
    }
    // The columns' own titles reach down to the bottom level.
    for (int i = 0; i < n; ++i) {
        HeaderCell cell;
        cell.level = int(parts[i].size()) - 1;
        cell.levelSpan = layout.levelCount - cell.level;
        cell.first = cell.last = i;
        cell.text = parts[i].last();
        cell.isLeaf = true;
        layout.cells.append(cell);
    }
    return layout;
}

QList<HeaderCell> HeaderLayout::cellsAt(int position) const
{
    QList<HeaderCell> result;
    for (const HeaderCell& cell : cells)
        if (cell.first <= position && position <= cell.last)
            result.append(cell);
    std::sort(result.begin(), result.end(),
              [](const HeaderCell& a, const HeaderCell& b) { return a.level < b.level; });
    return result;
}

} // namespace zentrix::gui
