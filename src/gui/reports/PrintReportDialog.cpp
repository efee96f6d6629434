#include "reports/PrintReportDialog.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "render/report_renderer.h"
#include "reports/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

namespace zentrix::gui {

namespace fs = std::filesystem;

PrintReportDialog::PrintReportDialog(store::Database& db, qint64 clientId, QWidget* parent)
    : QDialog(parent), db_(db)
{
    setWindowTitle(QStringLiteral("Wydruki"));
    setMinimumWidth(440);
    setModal(true);
    try {
        client_ = reports::loadPrintClient(db_, clientId);
    } catch (const std::exception& e) {
        Questions::warning(parent, qs(e.what()));
    }
    if (!client_) {
        client_.emplace();
        client_->id = clientId;
    }

    code_ = new QLabel(qs(client_->code), this);
    name_ = new QLabel(qs(client_->name), this);
    for (QLabel* l : {code_, name_}) {
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("reportChoice"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* boxes = new QVBoxLayout(panel);
    boxes->addWidget(new QLabel(QStringLiteral("Wybierz raporty, które chcesz wyświetlić lub zapisać..."), panel));
    for (const auto& d : reports::printDocuments()) {
        auto* box = new QCheckBox(qs(d.caption), panel);
        boxes_.insert(d.document, box);
        boxes->addWidget(box);
    }
    merge_ = new QCheckBox(qs(std::string(reports::kMergeCaption)), panel);
    boxes->addSpacing(8);
    boxes->addWidget(merge_);

    popup_ = new QMenu(this);
    QAction* all = popup_->addAction(QStringLiteral("Wybierz wszystko"));
    connect(all, &QAction::triggered, this, [this] { selectAll(); });
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint& pos) { popup_->popup(panel->mapToGlobal(pos)); });

    pdf_ = new QPushButton(QStringLiteral("Zapisz w formacie PDF"), this);
    preview_ = new QPushButton(QStringLiteral("Zobacz raporty"), this);
    connect(pdf_, &QPushButton::clicked, this, [this] { run(Mode::Pdf); });
    connect(preview_, &QPushButton::clicked, this, [this] { run(Mode::Preview); });

    progress_ = new QProgressBar(this);
    progress_->setVisible(false);
    progress_->setTextVisible(true);

    // The folder the PDF files really go to (for an installed program the documents folder's
    // Zentrix/export), with a button that opens it.
    const QString exportPath = qs(exportFolder().string());
    folder_ = new QLabel(QStringLiteral("Pliki PDF są zapisywane w folderze:\n") + exportPath, this);
    folder_->setWordWrap(true);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    openFolder_ = new QPushButton(QStringLiteral("Otwórz folder z raportami"), this);
    connect(openFolder_, &QPushButton::clicked, this, [exportPath] {
        std::error_code ec;
        fs::create_directories(exportPath.toStdString(), ec);
        Previews::instance().open(exportPath);
    });
    auto* where = new QHBoxLayout;
    where->addWidget(folder_, 1);
    where->addWidget(openFolder_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pdf_);
    buttons->addWidget(preview_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(code_);
    layout->addWidget(name_);
    layout->addWidget(panel);
    layout->addWidget(progress_);
    layout->addLayout(where);
    layout->addLayout(buttons);
}

QString PrintReportDialog::headerCode() const
{
    return code_->text();
}

QString PrintReportDialog::headerName() const
{
    return name_->text();
}

void PrintReportDialog::selectAll()
{
    for (const auto document : reports::selectAllDocuments())
        boxes_.value(document)->setChecked(true);
}

std::vector<reports::PrintDocument> PrintReportDialog::chosen() const
{
    std::vector<reports::PrintDocument> out;
    for (const auto& d : reports::printDocuments())
        if (boxes_.value(d.document)->isChecked())
            out.push_back(d.document);
    return out;
}

void PrintReportDialog::run(Mode mode)
{
    const auto docs = chosen();
    const bool merge = merge_->isChecked();
    const fs::path folder = reportsFolder();
    const fs::path target = exportFolder();
    std::vector<render::RenderedReport> merged;
    std::optional<render::RenderedReport> lastShown;

    progress_->setRange(0, static_cast<int>(docs.size()));
    progress_->setValue(0);
    progress_->setVisible(docs.size() > 1);
    setEnabled(false);
    std::optional<reports::PrintDocument> current;
    int done = 0;
    try {
        const std::string style = reports::readSharedStyle(folder);
        reports::runPrintSet(db_, folder, *client_, docs, [&](reports::PrintStep&& step) {
            const auto document = step.output ? step.output->document : reports::PrintDocument::Title;
            if (!current || *current != document || !step.output) {
                current = document;
                progress_->setValue(++done);
                progress_->setFormat(step.output ? qs(step.output->documentName) : QStringLiteral("%p%"));
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            if (!step.output) {
                Questions::info(this, qs(step.emptyMessage));
                return;
            }
            auto rendered = render::prepare(step.output->templateText, step.output->data, style);
            const QString file = qs(step.output->fileName);
            if (mode == Mode::Preview) {
                Previews::instance().show(this, {rendered}, file);
                lastShown = std::move(rendered);
            } else if (merge) {
                merged.push_back(std::move(rendered));
            } else {
                render::writePdf({rendered}, qs((target / step.output->fileName).string()));
            }
        });
        if (merge) {
            const auto name = reports::pdfFileName(*client_, reports::kMergedDocumentName);
            if (mode == Mode::Pdf && !merged.empty())
                render::writePdf(merged, qs((target / name).string()));
            else if (mode == Mode::Preview && lastShown)
                render::writePdf({*lastShown}, qs((target / name).string()));
        }
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    progress_->setVisible(false);
    setEnabled(true);

    if (mode == Mode::Pdf &&
        Questions::yes(this, QStringLiteral("Wybrane raporty zapisano w folderze \"%1\". Otworzyć folder z raportami?")
                                 .arg(qs(target.string()))))
        Previews::instance().open(qs(target.string()));
}

} // namespace zentrix::gui
