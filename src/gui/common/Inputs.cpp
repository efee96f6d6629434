#include "common/Inputs.h"

#include "common/Text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace zentrix::gui {

void capitals(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = edit->cursorPosition();
            edit->setText(up);
            edit->setCursorPosition(pos);
        }
    });
}

void fillChoices(QComboBox* box, const std::vector<app::Choice>& choices, qint64 current)
{
    const QSignalBlocker block(box);
    box->clear();
    for (const auto& c : choices)
        box->addItem(qs(c.text), QVariant::fromValue<qint64>(c.id));
    chooseId(box, current);
}

void chooseId(QComboBox* box, qint64 id)
{
    box->setCurrentIndex(box->findData(QVariant::fromValue<qint64>(id)));
}

qint64 chosenId(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toLongLong();
}

QString maskedText(const QLineEdit* edit)
{
    const QString t = edit->text();
    for (QChar c : t.mid(edit->inputMask().startsWith(QLatin1Char('+')) ? 3 : 0))
        if (c.isDigit())
            return t;
    return {};
}

} // namespace zentrix::gui
