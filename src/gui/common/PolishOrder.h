#pragma once

// Lists shown in the window in Polish alphabetical order, by the Polish collation of the locale
// library (the command line uses the core's util::polishLess for the same order).

#include "app/clients.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zentrix::gui {

// Whether `a` comes before `b` in Polish order (case-insensitive first).
bool polishBefore(const QString& a, const QString& b);

// The choices by their text in Polish order (equal texts keep their order).
std::vector<app::Choice> inPolishOrder(std::vector<app::Choice> choices);

} // namespace zentrix::gui
