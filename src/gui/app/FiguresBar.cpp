#include "app/FiguresBar.h"

#include "app/FarmScope.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "plan/figures_state.h"
#include "plan/recalc_all.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace zentrix::gui {

FiguresBar::FiguresBar(store::Database& db, FarmScope& scope, QWidget* parent)
    : QWidget(parent), db_(db), scope_(scope)
{
    setObjectName(QStringLiteral("figuresBar"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 236, 179));
    p.setColor(QPalette::WindowText, QColor(97, 26, 0));
    setPalette(p);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("figuresBarText"));
    label_->setWordWrap(true);
    button_ = new QPushButton(QStringLiteral("Przelicz"), this);
    button_->setObjectName(QStringLiteral("figuresBarRecalc"));
    button_->setToolTip(QStringLiteral("Przelicza obrót stada, nawozy naturalne, działki, salda nawozów i "
                                       "przechowywanie tego roku według obecnych współczynników"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(label_, 1);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, &FiguresBar::recalculate);
    connect(&scope_, &FarmScope::changed, this, &FiguresBar::refresh);
    timer_ = new QTimer(this);
    timer_->setInterval(2000);
    connect(timer_, &QTimer::timeout, this, &FiguresBar::refresh);
    timer_->start();
    setVisible(false);
}

QString FiguresBar::text() const
{
    return isVisibleTo(parentWidget()) ? label_->text() : QString();
}

void FiguresBar::refresh()
{
    QString text;
    if (scope_.valid()) {
        try {
            const auto state = plan::figuresState(db_, scope_.current());
            if (state && !state->current())
                text = qs(plan::staleBarText(*state)) + QStringLiteral(" — Przelicz");
        } catch (const std::exception&) {
            // A file that cannot be read now (locked by a writer) is read again at the next tick.
            return;
        }
    }
    if (text == shown_)
        return;
    const bool changed = text.isEmpty() != shown_.isEmpty();
    shown_ = text;
    label_->setText(text);
    setVisible(!text.isEmpty());
    if (changed)
        emit stateChanged();
}

void FiguresBar::recalculate()
{
    if (!scope_.valid())
        return;
    const app::FarmYear fy = scope_.current();
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto result = plan::recalcFarmYear(db_, fy);
        QApplication::restoreOverrideCursor();
        if (result.incomplete()) {
            QString text = QStringLiteral("Przeliczono. Niektóre wartości mają „brak danych” (") +
                           qs(plan::incompleteText(result)) + QStringLiteral(").");
            if (!result.withoutFigures.empty())
                text += QStringLiteral("\n\n") + qs(herd::withoutFiguresText(result.withoutFigures));
            Questions::info(this, text);
        }
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        Questions::warning(this, QStringLiteral("Nie przeliczono: ") + qs(e.what()));
        refresh();
        return;
    }
    refresh();
    emit recalculated(fy);
    emit stateChanged();
}

} // namespace zentrix::gui
