/*
 * Splits a whole text already in memory into rows of fields in one pass, a small state machine
 * over the characters: `quoted` holds while inside a quoted field, and `fieldStarted` tells
 * whether a quote may still open one.
 */
#include "util/csv.h"

namespace zentrix::util {

std::vector<CsvRow> parseCsv(std::string_view text, char separator)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;

    auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        // A line whose only field is empty is a blank line and is dropped, so "a\n\nb" gives two
        // rows.
        if (!(row.size() == 1 && row[0].empty()))
            rows.push_back(std::move(row));
        row.clear();
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at a field's start; elsewhere (a"b) it is kept as text.
        if (c == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endRow();
        } else if (c == '\n') {
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // The last line, when no line end follows it.
    if (fieldStarted || !field.empty() || !row.empty())
        endRow();
    return rows;
}

} // namespace zentrix::util
