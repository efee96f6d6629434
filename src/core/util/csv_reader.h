#pragma once

// The reader of the files the imports load (the herd from the animal register, the territorial
// units, the plan's parcels and field practice): a header line whose number of fields counts,
// then one record per line. The file is read in pieces: open() keeps every record (memory is
// what the records hold, never a copy of the file), stream() hands each record on and keeps
// none. Only a regular file of at most kMaxImportFileBytes is read (file_read.h).
//
// - Encoding: a byte-order mark selects UTF-8 or UTF-16; without one the bytes are UTF-8 when
//   they are valid UTF-8, otherwise Windows-1250 (text_encoding.h).
// - Lines end in CRLF, LF or CR. A line break at the end of the file does not make an empty
//   record, and empty lines (or lines of delimiters only, as spreadsheets leave them) carry no
//   record at all; every record keeps the number of its line in
//   the file (the header is line 1), so a message can point at it.
// - Fields are separated by the delimiter only; blanks are kept as part of a field. A field that
//   starts with a double quote runs to the closing quote and may contain the delimiter; two
//   double quotes inside it stand for one.
// - A tab in a field becomes a space; any other control character (ESC, NUL, DEL, ...) refuses
//   the file, naming the line.

#include "util/file_read.h"
#include "util/text_encoding.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::util {

// A failure of the reader: the file cannot be read, or a field asked for is not there. The
// message is the reader's own ("out of index column, Max: Fields[8]", "Column NAZWA Not Found").
class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CsvRecord {
    int line = 0; // the line of the file, counting the header as 1
    std::vector<std::string> fields;
};

class CsvReader {
public:
    explicit CsvReader(char delimiter = ';') : delimiter_(delimiter) {}

    char delimiter() const { return delimiter_; }

    // Reads the whole file, keeping every record; throws CsvError when it cannot be read or
    // decoded (not a regular file, larger than `maxBytes`, ...).
    void open(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxImportFileBytes);
    // Reads the file handing each record to `sink` as it is read; records() stays empty.
    void stream(const std::filesystem::path& file, const std::function<void(CsvRecord&&)>& sink,
                std::uintmax_t maxBytes = kMaxImportFileBytes);
    // The same from text already in UTF-8 (a byte-order mark at its start is dropped).
    void openText(std::string_view utf8);

    // Splits one line by the rules above.
    static std::vector<std::string> splitLine(std::string_view line, char delimiter);

    // The header's field names, and the highest field index it has (its count minus one; −1
    // for a file without any line).
    const std::vector<std::string>& columns() const { return columns_; }
    int colCount() const { return static_cast<int>(columns_.size()) - 1; }
    // The encoding the file was read in (Utf8 for openText).
    TextEncoding encoding() const { return encoding_; }

    // Every record after the header.
    const std::vector<CsvRecord>& records() const { return records_; }
    int rowCount() const { return static_cast<int>(records_.size()); }

    // The cursor: the first record after opening; eof() once it is past the last one (at once
    // for a file without records).
    bool eof() const { return index_ >= rowCount(); }
    void next() { ++index_; }
    int index() const { return index_; }
    const CsvRecord& current() const;

    // A field of the current record by position; fails with "out of index column, Max:
    // Fields[n]" beyond the header's last field, and names the line when the record is shorter.
    const std::string& field(int column) const;
    // A field of the current record by its header name, letter case ignored; fails with
    // "Column NAME Not Found".
    const std::string& fieldByName(std::string_view name) const;

private:
    void reset();
    // One line of the text (header or record); `lineNo` counts from 1.
    void takeLine(std::string_view line, int lineNo, const std::function<void(CsvRecord&&)>& sink);

    char delimiter_;
    bool header_ = true;
    std::vector<std::string> columns_;
    std::vector<CsvRecord> records_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    int index_ = 0;
};

} // namespace zentrix::util
