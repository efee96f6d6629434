#include "catalogues/CoefficientSetCommands.h"

#include "catalogues/coefficient_set.h"
#include "common/Attempt.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "common/WorkProgress.h"
#include "plan/recalc_all.h"

#include <QFileDialog>
#include <QInputDialog>

#include <algorithm>

namespace zentrix::gui {

namespace {

const QString kFilter = QStringLiteral("Współczynniki (*.csv);;Wszystkie pliki (*)");
constexpr std::size_t kShownChanges = 25;

} // namespace

bool exportCoefficientSet(store::Database& db, QWidget* parent, const QString& path, const QString& name,
                          const QString& vintage)
{
    if (name.trimmed().isEmpty() || vintage.trimmed().isEmpty()) {
        Questions::warning(parent, QStringLiteral("Podaj nazwę i rocznik zestawu współczynników."));
        return false;
    }
    try {
        auto set = catalogues::exportSet(db);
        set.name = ss(name.trimmed());
        set.vintage = ss(vintage.trimmed());
        catalogues::writeSetFile(std::filesystem::path(ss(path)), set);
        Questions::info(parent, QStringLiteral("Zapisano współczynniki (%1 wartości) do pliku \"%2\".")
                                    .arg(static_cast<qlonglong>(set.values.size()))
                                    .arg(path));
        return true;
    } catch (const std::exception& e) {
        Questions::warning(parent, qs(e.what()));
        return false;
    }
}

bool importCoefficientSet(store::Database& db, QWidget* parent, const QString& path)
{
    catalogues::ImportPlan plan;
    try {
        plan = catalogues::planImport(db, catalogues::readSetFile(std::filesystem::path(ss(path))));
    } catch (const catalogues::CoefficientSetError& e) {
        Questions::warning(parent, qs(e.what()) + QStringLiteral(" Nic nie zostało zmienione."));
        return false;
    } catch (const std::exception& e) {
        Questions::warning(parent, qs(e.what()));
        return false;
    }
    const QString question = qs(catalogues::changesText(plan, kShownChanges)) + QStringLiteral("\n") +
                             qs(std::string(catalogues::kImportQuestion));
    if (!Questions::yes(parent, question))
        return false;
    if (!attempt(parent, [&] { catalogues::applyImport(db, plan); }))
        return false;
    if (Questions::yes(parent, qs(std::string(catalogues::kRecalculateAfterImportQuestion))))
        recalculateAllClients(db, parent);
    return true;
}

void recalculateAllClients(store::Database& db, QWidget* parent)
{
    WorkProgress progress(parent, QStringLiteral("allClientsProgress"), QStringLiteral("Przelicz wszystkich klientów"),
                          QStringLiteral("Przeliczanie klientów..."));
    std::vector<plan::ClientRecalc> clients;
    const bool done = attempt(parent, [&] {
        clients = plan::recalcAllClients(db, [&](int doneCount, int total, const std::string& name) {
            progress.step(doneCount, total,
                          QStringLiteral("Przeliczanie klientów: %1 z %2 %3")
                              .arg(std::min(doneCount + 1, total))
                              .arg(total)
                              .arg(qs(name)));
        });
    });
    progress.close();
    if (!done)
        return;
    // The summary names every client that failed (the others were brought up to date) and every
    // client with "brak danych" figures.
    const QString text = qs(plan::recalcAllText(clients)).trimmed();
    const bool anyFailed = std::any_of(clients.begin(), clients.end(), [](const auto& c) { return c.failed(); });
    if (anyFailed)
        Questions::warning(parent, text);
    else
        Questions::info(parent, text);
}

void saveCoefficientSetCommand(store::Database& db, QWidget* parent)
{
    catalogues::SetInfo info;
    attempt(parent, [&] { info = catalogues::setInfo(db); });
    bool ok = false;
    const QString name = QInputDialog::getText(parent, QStringLiteral("Zapisz współczynniki do pliku"),
                                               QStringLiteral("Nazwa zestawu:"), QLineEdit::Normal, qs(info.name), &ok);
    if (!ok)
        return;
    const QString vintage = QInputDialog::getText(parent, QStringLiteral("Zapisz współczynniki do pliku"),
                                                  QStringLiteral("Rocznik:"), QLineEdit::Normal, qs(info.vintage), &ok);
    if (!ok)
        return;
    const QString path =
        QFileDialog::getSaveFileName(parent, QStringLiteral("Zapisz współczynniki do pliku"), QString(), kFilter);
    if (!path.isEmpty())
        exportCoefficientSet(db, parent, path, name, vintage);
}

bool loadCoefficientSetCommand(store::Database& db, QWidget* parent)
{
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Wczytaj współczynniki z pliku"), QString(), kFilter);
    return !path.isEmpty() && importCoefficientSet(db, parent, path);
}

} // namespace zentrix::gui
