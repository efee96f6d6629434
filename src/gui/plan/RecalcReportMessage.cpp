#include "plan/RecalcReportMessage.h"

#include "catalogues/CatalogueDialogs.h"
#include "common/Text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

// Within a 1366×768 screen with the window frame and the task bar: the details scroll beyond.
constexpr int kBoxWidth = 640;
constexpr int kDetailsHeight = 320;

} // namespace

RecalcReportBox::RecalcReportBox(const QString& summary, const QString& details, const QString& action,
                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("recalcReport"));
    setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel;
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    summary_ = new QLabel(summary);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(summary_, 1);
    layout->addLayout(top);

    details_ = new QPlainTextEdit(details);
    details_->setObjectName(QStringLiteral("details"));
    details_->setReadOnly(true);
    details_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    details_->setFixedHeight(kDetailsHeight);
    details_->setVisible(false);
    layout->addWidget(details_);

    auto* buttons = new QDialogButtonBox;
    detailsButton_ = buttons->addButton(QStringLiteral("Szczegóły"), QDialogButtonBox::ResetRole);
    detailsButton_->setCheckable(true);
    detailsButton_->setEnabled(!details.isEmpty());
    connect(detailsButton_, &QPushButton::toggled, this, &RecalcReportBox::showDetails);
    if (!action.isEmpty()) {
        action_ = buttons->addButton(action, QDialogButtonBox::ActionRole);
        connect(action_, &QPushButton::clicked, this, [this] {
            chosen_ = true;
            accept();
        });
    }
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setText(QStringLiteral("OK"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    summary_->setFixedWidth(kBoxWidth);
}

void RecalcReportBox::showDetails(bool shown)
{
    details_->setVisible(shown);
    detailsButton_->setText(shown ? QStringLiteral("Ukryj szczegóły") : QStringLiteral("Szczegóły"));
}

RecalcReportShow::Handler& RecalcReportShow::handler()
{
    static Handler h = [](QWidget* parent, const QString& summary, const QString& details, const QString& action) {
        RecalcReportBox box(summary, details, action, parent);
        box.exec();
        return box.actionChosen();
    };
    return h;
}

void showRecalcReport(QWidget* parent, store::Database& db, const plan::RecalcReport& report)
{
    if (report.complete())
        return;
    const QString summary = qs(plan::recalcSummaryText(report)).trimmed();
    // The details without the opening line the summary already has.
    const QString details = qs(plan::recalcReportText(report)).section(QLatin1Char('\n'), 1).trimmed();
    const auto* place = plan::firstCataloguePlace(report);
    if (!RecalcReportShow::handler()(parent, summary, details, place ? QStringLiteral("Otwórz katalog") : QString()) ||
        !place)
        return;
    const bool crops = catalogues::referenceTableByName(place->table) == catalogues::ReferenceTable::Culture;
    auto dialog = crops ? ReferenceCatalogueDialog::crops(db, nullptr, {}, parent)
                        : ReferenceCatalogueDialog::soils(db, nullptr, {}, parent);
    dialog->showReference(qs(place->table), place->rowId);
    dialog->exec();
}

} // namespace zentrix::gui
