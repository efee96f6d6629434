#pragma once

// Where the title cells of a multi-level grid header go. A caption "A|B|c" has three parts:
// "A" on the top level, "B" below it, "c" the column's own title at the bottom. Adjacent
// columns whose captions begin with the same parts share one upper cell; a column's last part
// fills the remaining levels down to the bottom, so a one-part caption is as tall as the header.

#include <QList>
#include <QString>
#include <QStringList>

namespace zentrix::gui {

struct HeaderCell {
    int level = 0;      // 0 is the top level
    int levelSpan = 1;  // how many levels the cell covers
    int first = 0;      // first and last column covered (positions in the list given to build)
    int last = 0;
    QString text;
    bool isLeaf = false; // the column's own title (first == last, reaching the bottom level)

    friend bool operator==(const HeaderCell&, const HeaderCell&) = default;
};

struct HeaderLayout {
    int levelCount = 1;
    QList<HeaderCell> cells; // upper cells level by level, then the leaves by position

    // `captions` are those of the shown columns, left to right. `minLevels` forces at least that
    // many levels (a frozen part of a header must have as many levels as the whole).
    static HeaderLayout build(const QStringList& captions, int minLevels = 1);

    // The cells covering a column position, top first.
    QList<HeaderCell> cellsAt(int position) const;
};

} // namespace zentrix::gui
