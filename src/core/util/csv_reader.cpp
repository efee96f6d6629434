#include "util/csv_reader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace zentrix::util {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void CsvReader::open(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw CsvError("Nie można otworzyć pliku " + file.string() + ".");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw CsvError("Błąd odczytu z pliku " + file.string() + ".");
    std::string text;
    try {
        text = decodeText(bytes);
    } catch (const EncodingError& e) {
        throw CsvError(e.what());
    }
    openText(text);
    encoding_ = detectEncoding(bytes);
}

void CsvReader::openText(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    columns_.clear();
    records_.clear();
    encoding_ = TextEncoding::Utf8;
    index_ = 0;

    int lineNo = 0;
    bool header = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        ++lineNo;
        // CRLF is one line end.
        pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
        if (header) {
            columns_ = splitLine(line, delimiter_);
            header = false;
        } else if (!line.empty()) {
            auto fields = splitLine(line, delimiter_);
            // A line of delimiters only (what spreadsheets leave after the data) carries nothing.
            if (std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return !f.empty(); }))
                records_.push_back({lineNo, std::move(fields)});
        }
    }
}

std::vector<std::string> CsvReader::splitLine(std::string_view line, char delimiter)
{
    std::vector<std::string> fields;
    std::string field;
    std::size_t i = 0;
    while (true) {
        field.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        }
        const std::size_t end = std::min(line.find(delimiter, i), line.size());
        field.append(line.substr(i, end - i));
        fields.push_back(field);
        if (end >= line.size())
            break;
        i = end + 1;
    }
    return fields;
}

const CsvRecord& CsvReader::current() const
{
    if (eof())
        throw CsvError("Brak bieżącego wiersza pliku.");
    return records_[static_cast<std::size_t>(index_)];
}

const std::string& CsvReader::field(int column) const
{
    if (column > colCount() || column < 0)
        throw CsvError("out of index column, Max: Fields[" + std::to_string(colCount()) + "]");
    const CsvRecord& r = current();
    if (column >= static_cast<int>(r.fields.size()))
        throw CsvError("Wiersz " + std::to_string(r.line) + " ma tylko " + std::to_string(r.fields.size()) +
                       " pól.");
    return r.fields[static_cast<std::size_t>(column)];
}

const std::string& CsvReader::fieldByName(std::string_view name) const
{
    const auto it = std::find_if(columns_.begin(), columns_.end(),
                                 [&](const std::string& c) { return equalIgnoringCase(c, name); });
    if (it == columns_.end())
        throw CsvError("Column " + std::string(name) + " Not Found");
    return field(static_cast<int>(it - columns_.begin()));
}

} // namespace zentrix::util
