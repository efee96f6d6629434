#include "common/ImportRows.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zentrix::gui {

FileRow makeFileRow(QWidget* owner, const QString& placeholder, const QString& filter,
                    std::function<void(const QString&)> chosen)
{
    FileRow row;
    row.edit = new QLineEdit(owner);
    row.edit->setPlaceholderText(placeholder);
    row.choose = new QPushButton(QStringLiteral("Wybierz plik"), owner);
    row.layout = new QHBoxLayout;
    row.layout->addWidget(row.edit, 1);
    row.layout->addWidget(row.choose);
    QObject::connect(row.choose, &QPushButton::clicked, owner, [owner, filter, chosen = std::move(chosen)] {
        const QString path = QFileDialog::getOpenFileName(owner, QStringLiteral("Wybierz plik"), QString(), filter);
        if (!path.isEmpty())
            chosen(path);
    });
    return row;
}

FarmNumberRow makeFarmNumberRow(QWidget* owner, const QString& caption, bool hiddenUntilRead)
{
    FarmNumberRow row;
    row.caption = new QLabel(caption, owner);
    row.number = new QLabel(owner);
    row.number->setObjectName(QStringLiteral("farmNumber"));
    if (hiddenUntilRead) {
        row.caption->hide();
        row.number->hide();
    }
    row.layout = new QHBoxLayout;
    row.layout->addWidget(row.caption);
    row.layout->addWidget(row.number);
    row.layout->addStretch();
    return row;
}

} // namespace zentrix::gui
