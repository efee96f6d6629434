#pragma once

#include "app/clients.h"
#include "store/database.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zentrix::gui {

// The "Informacje o gospodarstwie" tab: the current client's record, edited in place and stored
// by "Zapisz informacje".
class FarmInfoTab : public QWidget {
    Q_OBJECT
public:
    explicit FarmInfoTab(store::Database& db, QWidget* parent = nullptr);

    // Shows another client's record (or none); any edit in progress must have been settled.
    void setClient(const std::optional<app::ClientRecord>& record);
    const std::optional<app::ClientRecord>& record() const { return record_; }

    bool isEditing() const { return editing_; }
    // "Zapisz informacje": stores the record (the short-number warning is shown first). A record
    // that breaks the client rule (an empty name, no county...) is refused with a message naming
    // the fields, and stays being edited: false.
    bool save();
    // Forgets the edit: the stored record comes back, with its year.
    void discard();

    QString periodLabel() const;
    QPushButton* saveButton() const { return save_; }
    QComboBox* yearBox() const { return year_; }
    QComboBox* wojBox() const { return woj_; }
    QComboBox* powBox() const { return pow_; }
    QComboBox* gminaBox() const { return gmina_; }
    QLineEdit* nameEdit() const { return name_; }
    QPushButton* titlePageButton() const { return titlePage_; }
    // "Wydrukuj stronę tytułową planu nawozów": the title page for the client record (id, id_year).
    void printTitlePage();

signals:
    // The year of the record changed (by the user or because another client became current),
    // stored or not.
    void yearChanged(qint64 yearId);
    // The record was stored.
    void saved(qint64 clientId);

private:
    void build();
    void fillFromRecord();
    void startEditing();
    void onYearChanged();
    void fillCounties();
    void fillCommunes();
    std::optional<std::int64_t> keptCounty() const;
    std::optional<std::int64_t> keptCommune() const;
    void updatePeriod();

    store::Database& db_;
    std::optional<app::ClientRecord> record_;
    std::optional<app::ClientRecord> stored_;
    bool editing_ = false;
    bool loading_ = false;

    QLineEdit* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* postCode_ = nullptr;
    QLineEdit* postOffice_ = nullptr;
    QComboBox* woj_ = nullptr;
    QComboBox* pow_ = nullptr;
    QComboBox* gmina_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QComboBox* year_ = nullptr;
    QRadioButton* july_ = nullptr;
    QRadioButton* march_ = nullptr;
    QCheckBox* obMix_ = nullptr;
    QCheckBox* pomiotMix_ = nullptr;
    QCheckBox* gncaMix_ = nullptr;
    QCheckBox* odchMix_ = nullptr;
    QLabel* period_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* titlePage_ = nullptr;
};

} // namespace zentrix::gui
