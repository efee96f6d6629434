#include "common/PolishOrder.h"

#include "common/Text.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace zentrix::gui {

namespace {
const QCollator& polishCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Polish, QLocale::Poland));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}
} // namespace

bool polishBefore(const QString& a, const QString& b)
{
    return polishCollator().compare(a, b) < 0;
}

std::vector<app::Choice> inPolishOrder(std::vector<app::Choice> choices)
{
    std::stable_sort(choices.begin(), choices.end(),
                     [](const app::Choice& a, const app::Choice& b) { return polishBefore(qs(a.text), qs(b.text)); });
    return choices;
}

} // namespace zentrix::gui
