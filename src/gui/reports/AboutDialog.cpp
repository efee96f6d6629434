/*
 * Shows a modal "O programie" box with the program title, the version stored in the database, the
 * absolute path of the open database file and a support link. The version read may throw; the box
 * then shows the error text in the version line, so it opens anyway. The link does not open
 * itself: activation is routed to Previews::instance().open. A single OK button accepts the
 * dialog.
 */
#include "reports/AboutDialog.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "reports/ReportPreview.h"
#include "store/upgrade.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <filesystem>

namespace zentrix::gui {

AboutDialog::AboutDialog(store::Database& db, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("O programie"));
    setModal(true);
    auto* title = new QLabel(QStringLiteral("Plan nawozowy i rejestr nawożenia azotem"), this);
    QFont f = title->font();
    f.setBold(true);
    // The title is 1.3 times the default point size.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);

    std::string version;
    try {
        // The stored version, as `zentrix-cli version` prints it.
        version = store::readVersion(db);
    } catch (const std::exception& e) {
        // The exception text stands in for the version.
        version = e.what();
    }
    version_ = new QLabel(QStringLiteral("Wersja: ") + qs(version), this);

    // Which file the program works on.
    auto* file = new QLabel(QStringLiteral("Baza danych: ") + qs(std::filesystem::absolute(db.path()).string()), this);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    file->setObjectName(QStringLiteral("databaseFile"));

    auto* support = new QLabel(QStringLiteral("Pomoc techniczna:"), this);
    const QString address = qs(kSupportAddress);
    link_ = new QLabel(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address), this);
    link_->setTextFormat(Qt::RichText);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // External opening is off, so activated links reach only the linkActivated handler below.
    link_->setOpenExternalLinks(false);
    connect(link_, &QLabel::linkActivated, this, [](const QString& url) { Previews::instance().open(url); });

    auto* supportRow = new QHBoxLayout;
    supportRow->addWidget(support);
    supportRow->addWidget(link_);
    supportRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(version_);
    layout->addWidget(file);
    layout->addSpacing(8);
    layout->addLayout(supportRow);
    layout->addWidget(buttons);
}

} // namespace zentrix::gui
