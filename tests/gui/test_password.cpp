// The adviser's own password in the window: "Opcje → Hasło bazy danych…" sets, changes and
// removes it; at start a database with a password is opened after the password is typed, three
// tries at most; a restore asks for the copy's own password.
#include "gui_support.h"

#include "app/MainWindow.h"
#include "maintenance/BackupCommands.h"
#include "maintenance/PasswordDialogs.h"
#include "store/backup.h"
#include "store/password.h"

#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace zentrix;
using namespace zentrix::gui;
using namespace zentrix::gui::testing;

namespace {

bool opensWith(const std::string& file, const std::string& key)
{
    try {
        store::Database::open(file, key, store::Database::Mode::ReadOnly);
        return true;
    } catch (const store::DatabaseError&) {
        return false;
    }
}

// Types `typed` into the password prompts that open one after another, in turn; an empty text
// cancels the prompt. The labels seen are kept.
struct Prompts {
    QStringList typed;
    QStringList labels;
    void start()
    {
        QTimer::singleShot(0, [this] { answerNext(); });
    }
    void answerNext()
    {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [this] { answerNext(); });
            return;
        }
        labels << dialog->labelText();
        auto* edit = dialog->findChild<QLineEdit*>();
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        const QString text = typed.isEmpty() ? QString() : typed.takeFirst();
        if (labels.size() == 1)
            QVERIFY(saveScreenshot(dialog, QStringLiteral("password-prompt.png")));
        if (text.isEmpty()) {
            dialog->reject();
        } else {
            typeInto(edit, text);
        }
        if (!typed.isEmpty())
            QTimer::singleShot(0, [this] { answerNext(); });
    }
};

} // namespace

class PasswordTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::string file() const { return dir.filePath(QStringLiteral("db.db")).toStdString(); }

private slots:
    void theOptionsDialogSetsChangesAndRemovesThePassword()
    {
        Answers answers;
        auto db = openShippedCopy(dir);
        QVERIFY(db);

        // Set: the two new fields must match.
        whenModal<DatabasePasswordDialog>([&](DatabasePasswordDialog& d) {
            QVERIFY(!d.findChild<QLineEdit*>(QStringLiteral("currentPassword")));
            auto* first = d.findChild<QLineEdit*>(QStringLiteral("newPassword"));
            auto* second = d.findChild<QLineEdit*>(QStringLiteral("repeatPassword"));
            QVERIFY(first && second);
            QCOMPARE(first->echoMode(), QLineEdit::Password);
            first->setText(QStringLiteral("hasło okna"));
            second->setText(QStringLiteral("hasło okn"));
            QVERIFY(saveScreenshot(&d, QStringLiteral("password-options.png")));
            d.accept();
            QVERIFY(d.isVisible());
            second->setText(QStringLiteral("hasło okna"));
            d.accept();
        });
        DatabasePasswordDialog(*db, kKey).exec();
        QVERIFY2(answers.shown.size() == 2, qPrintable(answers.shown.join(u'|')));
        QVERIFY(answers.shown[0].contains(QStringLiteral("Powtórzone hasło różni się")));
        QVERIFY(answers.shown[1].contains(QStringLiteral("Ustawiono hasło bazy danych.")));
        QVERIFY(opensWith(file(), "hasło okna"));
        QVERIFY(!opensWith(file(), kKey));

        // Change: a wrong current password changes nothing; the right one takes the new one.
        answers.shown.clear();
        whenModal<DatabasePasswordDialog>([&](DatabasePasswordDialog& d) {
            auto* current = d.findChild<QLineEdit*>(QStringLiteral("currentPassword"));
            QVERIFY(current);
            current->setText(QStringLiteral("zle"));
            d.findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QStringLiteral("nowe"));
            d.findChild<QLineEdit*>(QStringLiteral("repeatPassword"))->setText(QStringLiteral("nowe"));
            d.accept();
            QVERIFY(d.isVisible());
            QVERIFY(opensWith(file(), "hasło okna"));
            current->setText(QStringLiteral("hasło okna"));
            d.accept();
        });
        DatabasePasswordDialog(*db, kKey).exec();
        QVERIFY(answers.shown[0].contains(QStringLiteral("Nieprawidłowe obecne hasło")));
        QVERIFY(opensWith(file(), "nowe"));
        QVERIFY(!opensWith(file(), "hasło okna"));

        // Remove: empty new fields, after the question; "No" keeps it.
        for (const bool yes : {false, true}) {
            answers.answer = yes;
            answers.asked.clear();
            whenModal<DatabasePasswordDialog>([&](DatabasePasswordDialog& d) {
                d.findChild<QLineEdit*>(QStringLiteral("currentPassword"))->setText(QStringLiteral("nowe"));
                d.accept();
            });
            DatabasePasswordDialog(*db, kKey).exec();
            QCOMPARE(answers.asked, QStringList{kAskRemovePassword});
            QCOMPARE(opensWith(file(), kKey), yes);
            QCOMPARE(opensWith(file(), "nowe"), !yes);
        }
    }

    void theOptionsMenuOpensTheDialog()
    {
        Answers answers;
        auto db = openShippedCopy(dir);
        QVERIFY(db);
        MainWindow window(*db);
        QVERIFY(window.initialise());
        auto* action = window.findChild<QAction*>(QStringLiteral("databasePassword"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Hasło bazy danych…"));
        bool opened = false;
        whenModal<DatabasePasswordDialog>([&](DatabasePasswordDialog& d) {
            opened = true;
            d.reject();
        });
        action->trigger();
        QVERIFY(opened);
    }

    // The start's opening: the program's key first, then up to three typed passwords.
    void aDatabaseWithAPasswordOpensAfterItIsTyped()
    {
        {
            auto db = openShippedCopy(dir);
            QVERIFY(db);
            store::setPassword(*db, "tajne");
        }
        const auto bytes = [&] {
            QFile f(QString::fromStdString(file()));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        };
        const QByteArray before = bytes();

        Prompts right{{QStringLiteral("zle"), QStringLiteral("tajne")}, {}};
        right.start();
        auto db = store::openWithPassword(file(), kKey, store::Database::Mode::OpenExisting,
                                          databasePasswordSource(nullptr));
        QCOMPARE(right.labels.size(), 2);
        QVERIFY(right.labels[1].startsWith(QString::fromUtf8(store::kWrongPasswordText)));
        QCOMPARE(db.key(), std::string("tajne"));
        db = store::Database::openMemory();

        // Three wrong ones end it; nothing changed.
        Prompts wrong{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}};
        wrong.start();
        QVERIFY_THROWS_EXCEPTION(store::PasswordError,
                                 store::openWithPassword(file(), kKey, store::Database::Mode::OpenExisting,
                                                         databasePasswordSource(nullptr)));
        QCOMPARE(wrong.labels.size(), 3);
        QCOMPARE(bytes(), before);
    }

    void aRestoreAsksForTheCopysOwnPassword()
    {
        Answers answers;
        auto db = openShippedCopy(dir);
        QVERIFY(db);
        const QString copy = dir.filePath(QStringLiteral("inna.db"));
        {
            QFile::copy(QString::fromStdString(file()), copy);
            auto other = store::Database::open(copy.toStdString(), kKey);
            other.exec("INSERT INTO t_info (name_firm, code_firm) VALUES ('Z KOPII', '123456781')");
            store::setPassword(other, "haslo kopii");
        }
        Prompts prompts{{QStringLiteral("haslo kopii")}, {}};
        prompts.start();
        QVERIFY2(restoreDatabaseFrom(nullptr, *db, copy), qPrintable(answers.shown.join(u'|')));
        QCOMPARE(prompts.labels.size(), 1);
        QVERIFY(prompts.labels[0].contains(copy));
        QCOMPARE(db->scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE name_firm = 'Z KOPII'"), 1);
        // The database keeps its key.
        QVERIFY(opensWith(file(), kKey));
    }
};

QTEST_MAIN(PasswordTest)
#include "test_password.moc"
