/*
 * Edits one catalogue record in a form built from the catalogue's field list: a Choice field gets
 * a combo box, and a name or number gets a line edit. Any change by the user sets dirty_. store()
 * copies every field into a copy of the record and posts it, and only on success replaces record_
 * and clears dirty_. Closing with the save button stores first when there is something to store.
 * Any other close asks whether to save, and closing_ keeps done() from asking twice.
 */
#include "catalogues/CatalogueEntryDialog.h"

#include "common/Inputs.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "herd/storage_coefficients.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentrix::gui {

using catalogues::FieldKind;

CatalogueEntryDialog::CatalogueEntryDialog(store::Database& db, catalogues::CatalogueRecord record, QWidget* parent)
    : QDialog(parent), db_(db), record_(std::move(record))
{
    const auto& info = catalogues::catalogueInfo(record_.catalogue());
    setWindowTitle(qs(info.dialogTitle));
    setObjectName(record_.catalogue() == catalogues::Catalogue::Natural ? QStringLiteral("TKatalog_add_nn")
                                                                       : QStringLiteral("TKatalog_add_nm"));
    auto* form = new QFormLayout;
    const auto& row = record_.row();
    for (const auto& f : info.fields) {
        const QString column = qs(f.column);
        if (f.kind == FieldKind::Choice) {
            auto* box = new QComboBox(this);
            box->setObjectName(column);
            auto list = catalogues::choices(db_, record_.catalogue(), f.column);
            // An entry with id 0 and empty text heads the list. It is selected when the row has no
            // choice, and store() turns id 0 into an empty text.
            list.insert(list.begin(), app::Choice{0, ""});
            fillChoices(box, list, row.choice(f.column).value_or(0));
            // activated fires only on a choice by the user, so fillChoices does not mark the form
            // as changed.
            connect(box, &QComboBox::activated, this, [this] { dirty_ = true; });
            choices_.insert(column, box);
            form->addRow(qs(f.dialogLabel), box);
            continue;
        }
        QString text;
        if (f.kind == FieldKind::Name)
            text = qs(row.name);
        else if (const auto v = row.number(f.column))
            text = qs(herd::numberText(*v));
        auto* e = new QLineEdit(text, this);
        e->setObjectName(column);
        if (f.kind == FieldKind::Number) {
            e->setAlignment(Qt::AlignRight);
            e->setMaximumWidth(140);
        } else {
            e->setMinimumWidth(360);
        }
        // textEdited fires only on typing, not for the initial text.
        connect(e, &QLineEdit::textEdited, this, [this] { dirty_ = true; });
        edits_.insert(column, e);
        form->addRow(qs(f.dialogLabel), e);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save_ = new QPushButton(QStringLiteral("Zapisz i zamknij"), this);
    // As no auto-default button, save is not pressed by Enter while the focus is on it.
    save_->setAutoDefault(false);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, [this] { saveAndClose(); });
    installEnterMovesFocus(this);
}

bool CatalogueEntryDialog::store()
{
    // The fields go to the record as typed; the first refused one is named and keeps the focus.
    auto record = record_;
    const auto& info = catalogues::catalogueInfo(record.catalogue());
    for (const auto& f : info.fields) {
        const QString column = qs(f.column);
        try {
            if (auto* box = choices_.value(column)) {
                const auto id = chosenId(box);
                // The empty entry, id 0, is passed as an empty text.
                record.setText(db_, f.column, id ? std::to_string(id) : std::string());
            } else if (auto* e = edits_.value(column)) {
                record.setText(db_, f.column, ss(e->text()));
            }
        } catch (const std::exception& ex) {
            Questions::warning(this, qs(ex.what()));
            // Only a line edit takes the focus back; a refused choice just shows the message.
            if (auto* e = edits_.value(column))
                e->setFocus();
            return false;
        }
    }
    try {
        stored_ = record.post(db_);
    } catch (const std::exception& ex) {
        Questions::warning(this, qs(ex.what()));
        return false;
    }
    record_ = record;
    dirty_ = false;
    return true;
}

bool CatalogueEntryDialog::saveAndClose()
{
    // A new record is stored even when untouched; if storing fails, the dialog stays open.
    if ((dirty_ || record_.isNew()) && !store())
        return false;
    closing_ = true;
    accept();
    return true;
}

void CatalogueEntryDialog::done(int result)
{
    // Any other close of a changed or new record asks first. On No, the dialog closes without
    // storing.
    if (!closing_ && (dirty_ || record_.isNew())) {
        if (Questions::yes(this, qs(std::string(catalogues::kSaveQuestion)))) {
            if (!store())
                return; // a refused value keeps the dialog open
            // A stored record closes as accepted, even when the close began as a reject.
            result = QDialog::Accepted;
        }
    }
    // Set here too, so a later done() on this dialog does not ask again.
    closing_ = true;
    QDialog::done(result);
}

} // namespace zentrix::gui
