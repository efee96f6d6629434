#pragma once

// Turns a report's rows and its template into pages: the Mustache template filled with the rows
// (the list frxDBDatasetReport, the first row's columns also outside it), the HTML laid out on
// A4 pages (landscape when the template asks for it) – the data tables (class "grid") by the
// renderer itself (grid_table.h), everything between them by QTextDocument – the table header
// rows repeated on every page and "Strona X z Y" at the foot of each page; then a PDF file or
// any paged device (the preview's printer).

#include "reports/report_runner.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QGuiApplication;
class QPagedPaintDevice;

namespace zentrix::render {

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number as the papers print it: Polish form, decimal comma, a no-break space between
// thousands from 1000 on,
// `decimals` places (never "-0,00").
QString polishNumber(double value, int decimals = 2);

// One document ready for pages.
struct RenderedReport {
    QString html;
    QString title;          // the template's <title>
    bool landscape = false; // <meta name="orientation" content="landscape">
    // Printed above the foot of every page when not empty (figures out of date).
    QString pageMark;
};

// Fills the template. Every column is available by its name: reals in Polish form with two
// decimals, whole numbers as digits, texts as they are, NULL empty; "<column>_raw" holds the
// value unformatted and "<column>_yes" is a flag for sections (neither NULL, nor 0, nor empty
// text). Each row also has _n (its number from 1), _odd, and, when the query has a
// column named grp, _first and _last for the first and last row of each run of equal grp values
// (group headers and group totals), _group (the group's number from 1) and _later_group (every
// group but the first, e.g. to start it on a new page). {{> style}} includes the shared style.
// {{_computed}} is the line saying when and with which set the farm-year was computed; a
// farm-year out of date gets its mark on every page (RenderedReport::pageMark).
RenderedReport prepare(const std::string& templateText, const reports::ReportData& data,
                       const std::string& sharedStyle = {});

// Draws the documents one after another on a paged device, each starting on a new page with its
// own orientation and its own page count. Returns the number of pages drawn.
int paint(const std::vector<RenderedReport>& reports, QPagedPaintDevice& device);

// Writes the documents into one A4 PDF file (folders created when missing, an existing file
// overwritten). Returns the number of pages written. Throws RenderError when the file cannot be
// written.
int writePdf(const std::vector<RenderedReport>& reports, const QString& path);

// A QGuiApplication for programs without a window (the command line): created offscreen when
// the program has none.
std::unique_ptr<QGuiApplication> ensureGuiApplication();

} // namespace zentrix::render
