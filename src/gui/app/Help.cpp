#include "app/Help.h"

#include "app/locations.h"
#include "app/MainWindow.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "reports/ReportPreview.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTabWidget>
#include <QUrl>

#include <map>
#include <string>

namespace zentrix::gui {

namespace {

// The chapter of each dialog, by its class.
const std::map<std::string, QString>& dialogChapters()
{
    static const std::map<std::string, QString> chapters = {
        {"zentrix::gui::AddClientDialog", QStringLiteral("klienci")},
        {"zentrix::gui::SearchClientDialog", QStringLiteral("klienci")},
        {"zentrix::gui::AnimalRowDialog", QStringLiteral("stado")},
        {"zentrix::gui::ConcentrationDialog", QStringLiteral("stado")},
        {"zentrix::gui::CoefficientCatalogueDialog", QStringLiteral("wspolczynniki")},
        {"zentrix::gui::HerdImportDialog", QStringLiteral("importy")},
        {"zentrix::gui::ParcelImportDialog", QStringLiteral("importy")},
        {"zentrix::gui::PracticeImportDialog", QStringLiteral("importy")},
        {"zentrix::gui::ParcelDialog", QStringLiteral("plan")},
        {"zentrix::gui::NaturalFertilizerDialog", QStringLiteral("plan")},
        {"zentrix::gui::MineralFertilizerDialog", QStringLiteral("nawozy-mineralne")},
        {"zentrix::gui::ApplicationDialog", QStringLiteral("rejestr")},
        {"zentrix::gui::GroupParcelDialog", QStringLiteral("zmiany-grupowe")},
        {"zentrix::gui::GroupApplicationsDialog", QStringLiteral("zmiany-grupowe")},
        {"zentrix::gui::FertilizerCatalogueDialog", QStringLiteral("wspolczynniki")},
        {"zentrix::gui::AnimalGroupCatalogueDialog", QStringLiteral("wspolczynniki")},
        {"zentrix::gui::ReferenceCatalogueDialog", QStringLiteral("wspolczynniki")},
        {"zentrix::gui::CatalogueEntryDialog", QStringLiteral("wspolczynniki")},
        {"zentrix::gui::ContractRegisterDialog", QStringLiteral("umowy")},
        {"zentrix::gui::ContractDialog", QStringLiteral("umowy")},
        {"zentrix::gui::PrintReportDialog", QStringLiteral("wydruki")},
        {"zentrix::gui::UpdatePlaceDialog", QStringLiteral("pierwsze-uruchomienie")},
        {"zentrix::gui::AboutDialog", QStringLiteral("kopie-zapasowe")},
    };
    return chapters;
}

// The chapter of each tab of the main window, by its caption (the sub-tabs of "Nawozy w
// gospodarstwie" by theirs).
QString tabChapter(const QString& caption)
{
    static const std::map<QString, QString> chapters = {
        {QStringLiteral("Informacje o gospodarstwie"), QStringLiteral("klienci")},
        {QStringLiteral("Obrót stada"), QStringLiteral("stado")},
        {QStringLiteral(" Nawozy naturalne "), QStringLiteral("stado")},
        {QStringLiteral(" Nawozy mineralne "), QStringLiteral("nawozy-mineralne")},
        {QStringLiteral("Składowanie nawozów naturalnych"), QStringLiteral("przechowywanie")},
        {QStringLiteral("Umowy zbycia nawozów naturalnych"), QStringLiteral("umowy")},
        {QStringLiteral("Plan nawożenia"), QStringLiteral("plan")},
        {QStringLiteral("Rejestr nawożenia"), QStringLiteral("rejestr")},
    };
    const auto it = chapters.find(caption);
    return it == chapters.end() ? QString() : it->second;
}

} // namespace

QString guideAddress(const QString& chapter)
{
    const auto folder = app::currentLocations().guideFolder;
    const QString page = chapter.isEmpty() ? QStringLiteral("index") : chapter;
    return QUrl::fromLocalFile(qs((folder / (page.toStdString() + ".html")).string())).toString();
}

QString chapterOf(const QWidget* window)
{
    if (!window)
        return {};
    if (const auto* main = qobject_cast<const MainWindow*>(window)) {
        QTabWidget* tabs = main->tabs();
        if (!tabs || !tabs->currentWidget())
            return QStringLiteral("pierwsze-uruchomienie");
        // The innermost current tab decides ("Nawozy w gospodarstwie" holds its own tabs).
        QString chapter = tabChapter(tabs->tabText(tabs->currentIndex()));
        if (auto* inner = qobject_cast<QTabWidget*>(tabs->currentWidget()))
            if (const QString sub = tabChapter(inner->tabText(inner->currentIndex())); !sub.isEmpty())
                chapter = sub;
        return chapter.isEmpty() ? QStringLiteral("pierwsze-uruchomienie") : chapter;
    }
    const auto& chapters = dialogChapters();
    const auto it = chapters.find(window->metaObject()->className());
    return it == chapters.end() ? QString() : it->second;
}

void openGuide(QWidget* parent, const QString& chapter)
{
    const QString address = guideAddress(chapter);
    if (!QFileInfo::exists(QUrl(address).toLocalFile())) {
        Questions::warning(parent, QStringLiteral("Nie znaleziono podręcznika: %1").arg(QUrl(address).toLocalFile()));
        return;
    }
    Previews::instance().open(address);
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    const bool override = event->type() == QEvent::ShortcutOverride;
    if ((override || event->type() == QEvent::KeyPress) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            QWidget* window = widget->window();
            // The main window's F1 is its menu entry "Podręcznik"; a dialog keeps the key from it.
            if (!qobject_cast<MainWindow*>(window)) {
                if (override) {
                    event->accept();
                    return true;
                }
                openGuide(window, chapterOf(window));
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zentrix::gui
