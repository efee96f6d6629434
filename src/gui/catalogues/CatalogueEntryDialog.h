#pragma once

#include "catalogues/catalogues.h"
#include "store/database.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zentrix::gui {

// "Nawozy naturalne" (TKatalog_add_nn) and "Nawozy mineralne" (TKatalog_add_nm): one field per
// edited column of a catalogue row and "Zapisz i zamknij". The fields go to the core record as
// typed when the row is stored. Closing otherwise while the row is new or changed asks "Czy chcesz
// zapisać wprowadzone dane?": Yes stores it, No forgets it (a new row is never stored).
class CatalogueEntryDialog : public QDialog {
    Q_OBJECT
public:
    CatalogueEntryDialog(store::Database& db, catalogues::CatalogueRecord record, QWidget* parent = nullptr);

    QLineEdit* edit(const QString& column) const { return edits_.value(column); }
    QComboBox* choice(const QString& column) const { return choices_.value(column); }
    QPushButton* saveButton() const { return save_; }
    bool isDirty() const { return dirty_; }
    // The stored row's id, 0 when nothing was stored.
    qint64 storedId() const { return stored_; }

    // "Zapisz i zamknij"; false when a value was refused (the dialog stays open).
    bool saveAndClose();

protected:
    void done(int result) override;

private:
    bool store();

    store::Database& db_;
    catalogues::CatalogueRecord record_;
    QHash<QString, QLineEdit*> edits_;
    QHash<QString, QComboBox*> choices_;
    QPushButton* save_ = nullptr;
    bool dirty_ = false;
    bool closing_ = false;
    qint64 stored_ = 0;
};

} // namespace zentrix::gui
