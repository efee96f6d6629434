#pragma once

// The About window "O programie": the program's title, its version (prog_ver of t_options) and the
// technical-support address, which the desktop opens when clicked.

#include "store/database.h"

#include <QDialog>

class QLabel;

namespace zentrix::gui {

inline constexpr const char* kSupportAddress = "pomoc@zentrix.pl";

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(store::Database& db, QWidget* parent = nullptr);
    QLabel* versionLabel() const { return version_; }
    QLabel* supportLink() const { return link_; }

private:
    QLabel* version_ = nullptr;
    QLabel* link_ = nullptr;
};

} // namespace zentrix::gui
