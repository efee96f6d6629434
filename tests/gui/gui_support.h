#pragma once

// What the window tests share: answers to the program's questions, a fresh copy of the shipped
// database, a complete new client and screenshots in build/screenshots.

#include "app/clients.h"
#include "app/context.h"
#include "store/database.h"

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QTemporaryDir;
class QWidget;

namespace zentrix::gui::testing {

// The key of the shipped database.
inline const std::string kKey = "_Kalvinbrok_6150#";

// Answers the window's questions with `answer` and records them: the Yes/No questions in
// `asked`, the messages and warnings in `shown`.
struct Answers {
    bool answer = true;
    // When set, answers each question by its text instead of `answer`.
    std::function<bool(const QString&)> decide;
    QStringList asked;
    QStringList shown;
    Answers();
};

// A fresh copy of the shipped database as db.db in `dir` (an earlier one is replaced), opened;
// empty when the copy could not be made.
std::unique_ptr<store::Database> openShippedCopy(const QTemporaryDir& dir);

// A complete new client of the year 2025 in district 1 of the voivodeship `woj`, in its first
// commune, with the period start `pOs`.
app::NewClient newClient(store::Database& db, const std::string& code = "123456781",
                         const std::string& name = "KOWALSKI JAN", std::int64_t woj = 30, int pOs = 0);

// Stores newClient(db, …, woj) and returns its farm-year 2025.
app::FarmYear addFarm(store::Database& db, std::int64_t woj = 30);

// The file of a screenshot in build/screenshots (the folder is made when missing).
QString screenshotFile(const QString& name);
// Saves a picture of `w` there; false when it could not be written.
bool saveScreenshot(QWidget* w, const QString& name);

// Runs `drive` on the modal dialog of type D that the next command opens, then closes it with
// the window's close box if it is still open.
template <class D>
void whenModal(std::function<void(D&)> drive)
{
    QTimer::singleShot(0, [drive] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) {
            QFAIL("the dialog did not open");
            return;
        }
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        drive(*dialog);
        if (dialog->isVisible())
            dialog->close();
    });
}

// Types into a dialog input and leaves it with Enter, as a user does.
inline void typeInto(QLineEdit* edit, const QString& text)
{
    QVERIFY(edit);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace zentrix::gui::testing
