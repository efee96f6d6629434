#include "gui_support.h"

#include "common/Questions.h"
#include "common/WarningOffer.h"
#include "plan/RecalcReportMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

namespace zentrix::gui::testing {

Answers::Answers()
{
    auto& q = Questions::instance();
    q.ask = [this](QWidget*, const QString& t) {
        asked << t;
        return decide ? decide(t) : answer;
    };
    q.inform = [this](QWidget*, const QString& t) { shown << t; };
    q.warn = [this](QWidget*, const QString& t) { shown << t; };
    // A warning that offers a button is shown like any warning; its button is not chosen.
    WarningOffer::handler() = [this](QWidget*, const QString& t, const QString&) {
        shown << t;
        return false;
    };
    // The message after a recalculation: its summary and its details as one text.
    RecalcReportShow::handler() = [this](QWidget*, const QString& summary, const QString& details, const QString&) {
        shown << summary + u'\n' + details;
        return false;
    };
}

std::unique_ptr<store::Database> openShippedCopy(const QTemporaryDir& dir)
{
    const QString file = dir.filePath(QStringLiteral("db.db"));
    QFile::remove(file);
    if (!QFile::copy(QStringLiteral(ZENTRIX_SHIPPED_DB), file))
        return nullptr;
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return std::make_unique<store::Database>(store::Database::open(file.toStdString(), kKey));
}

app::NewClient newClient(store::Database& db, const std::string& code, const std::string& name, std::int64_t woj,
                         int pOs)
{
    app::NewClient c;
    c.code = code;
    c.name = name;
    c.yearId = *app::yearIdOf(db, 2025);
    c.woj = woj;
    c.pow = 1;
    c.place = app::communes(db, woj, 1).front().id;
    c.pOs = pOs;
    return c;
}

app::FarmYear addFarm(store::Database& db, std::int64_t woj)
{
    // A second farm of the same test keeps the number: the question is answered Yes.
    const auto c = newClient(db, "123456781", "KOWALSKI JAN", woj);
    return {app::addClient(db, c, app::SameNumber::Accept), c.yearId};
}

QString screenshotFile(const QString& name)
{
    // The run under the Polish locale keeps its own pictures beside the others.
    QString folder = QStringLiteral(ZENTRIX_SCREENSHOTS);
    if (qEnvironmentVariable("LC_ALL", qEnvironmentVariable("LANG")).startsWith(QLatin1String("pl_PL")))
        folder += QStringLiteral("/pl_PL");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

bool saveScreenshot(QWidget* w, const QString& name)
{
    return w->grab().save(screenshotFile(name));
}

} // namespace zentrix::gui::testing
