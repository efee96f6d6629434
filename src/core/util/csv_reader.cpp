/*
 * Reads a delimited file in two passes over one InputFile: the first settles the encoding, the
 * second decodes it piece by piece and cuts the text into lines for takeLine, which makes the
 * first line the header and hands each later record to a sink. open() collects records into
 * records_, stream() passes them on, and openText() cuts text in memory the same way. reset() runs
 * before every read, and field access goes through the cursor index_ over records_.
 */
#include "util/csv_reader.h"

#include "util/text.h"

#include <algorithm>
#include <cctype>

namespace zentrix::util {

namespace {

// Byte-by-byte comparison through std::tolower; for header names, where the first matching column
// wins.
bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void CsvReader::reset()
{
    columns_.clear();
    records_.clear();
    encoding_ = TextEncoding::Utf8;
    index_ = 0;
    header_ = true;
}

// Records reach records_ only after the whole file was read, so a failure leaves records_ as
// reset() left it, empty.
void CsvReader::open(const std::filesystem::path& file, std::uintmax_t maxBytes)
{
    std::vector<CsvRecord> records;
    stream(file, [&](CsvRecord&& r) { records.push_back(std::move(r)); }, maxBytes);
    records_ = std::move(records);
}

void CsvReader::stream(const std::filesystem::path& file, const std::function<void(CsvRecord&&)>& sink,
                       std::uintmax_t maxBytes)
{
    reset();
    // Both passes reuse this one buffer, so the bytes held from the file stay at 256 KB whatever
    // the file's size.
    constexpr std::size_t kPiece = 256 * 1024;
    std::string piece(kPiece, '\0');
    try {
        InputFile in(file, maxBytes);
        // First pass: the byte-order mark, or whether the whole file is valid UTF-8.
        std::size_t n = in.read(piece.data(), piece.size());
        const std::string_view first(piece.data(), n);
        TextEncoding encoding = detectEncoding(first.substr(0, 3));
        if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Windows1250) {
            Utf8Validator utf8;
            while (n > 0) {
                utf8.feed(std::string_view(piece.data(), n));
                n = in.read(piece.data(), piece.size());
            }
            // Without a mark that settles it, the whole file is validated: one invalid sequence
            // anywhere makes all of it Windows-1250.
            encoding = utf8.finish() ? TextEncoding::Utf8 : TextEncoding::Windows1250;
        } else if (encoding == TextEncoding::Utf8Bom) {
            // The mark promises UTF-8: bytes that are not are refused, never passed on.
            Utf8Validator utf8;
            utf8.feed(first.substr(std::min<std::size_t>(3, n)));
            while ((n = in.read(piece.data(), piece.size())) > 0)
                utf8.feed(std::string_view(piece.data(), n));
            if (!utf8.finish())
                throw EncodingError("Tekstu nie można odczytać jako UTF-8.");
        }
        // Second pass: decode and split into lines as the text comes.
        in.rewind();
        StreamDecoder decoder(encoding);
        std::string text;
        // The byte-order mark is dropped from the raw input before decoding, counted down across
        // pieces in case a piece is shorter than the mark.
        std::size_t skip = byteOrderMarkSize(encoding);
        int lineNo = 0;
        bool atStart = true;
        auto takeLines = [&](bool end) {
            std::size_t pos = 0;
            if (atStart && text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
                pos = 3; // a mark inside a UTF-16 text
            // The check for a mark waits until three decoded bytes exist or the input ends; after
            // that no later text is examined for one.
            if (atStart && (text.size() >= 3 || end))
                atStart = false;
            while (pos < text.size()) {
                const std::size_t lineEnd = text.find_first_of("\r\n", pos);
                if (lineEnd == std::string::npos) {
                    if (!end)
                        break;
                    takeLine(std::string_view(text).substr(pos), ++lineNo, sink);
                    pos = text.size();
                    break;
                }
                // A CR at the end of the text so far may be the first half of a CRLF.
                if (text[lineEnd] == '\r' && lineEnd + 1 == text.size() && !end)
                    break;
                takeLine(std::string_view(text).substr(pos, lineEnd - pos), ++lineNo, sink);
                // CRLF advances by 2, a lone CR or LF by 1: "a\r\nb" gives lines a and b, "a\r\rb"
                // gives a, an empty line and b.
                pos = lineEnd + (text[lineEnd] == '\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == '\n' ? 2 : 1);
            }
            text.erase(0, pos);
        };
        while ((n = in.read(piece.data(), piece.size())) > 0) {
            std::string_view bytes(piece.data(), n);
            const std::size_t drop = std::min(skip, bytes.size());
            bytes.remove_prefix(drop);
            skip -= drop;
            decoder.decode(bytes, text);
            if (atStart && text.size() < 3)
                continue;
            takeLines(false);
        }
        decoder.finish();
        // With `end` set, a last line without a line break and a held-back CR are taken now.
        takeLines(true);
        encoding_ = encoding;
    } catch (const FileReadError& e) {
        throw CsvError(e.what());
    } catch (const EncodingError& e) {
        throw CsvError(e.what());
    }
}

void CsvReader::openText(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    reset();
    const std::function<void(CsvRecord&&)> keep = [this](CsvRecord&& r) { records_.push_back(std::move(r)); };
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        // Each line end counts as a line, so lineNo matches the file across blank lines; a final
        // line break adds no line.
        takeLine(text.substr(pos, end - pos), ++lineNo, keep);
        // CRLF is one line end.
        pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
}

void CsvReader::takeLine(std::string_view line, int lineNo, const std::function<void(CsvRecord&&)>& sink)
{
    // The first line, whatever it holds, is the header: even an empty first line makes columns_
    // one empty name and colCount() 0.
    if (header_) {
        columns_ = splitLine(line, delimiter_);
        header_ = false;
        return;
    }
    if (line.empty())
        return;
    auto fields = splitLine(line, delimiter_);
    // A line of delimiters only (what spreadsheets leave after the data) carries nothing.
    if (std::none_of(fields.begin(), fields.end(), [](const std::string& f) { return !f.empty(); }))
        return;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string& f = fields[i];
        std::replace(f.begin(), f.end(), '\t', ' ');
        if (const auto code = firstControlCharacter(f))
            throw CsvError("wiersz " + std::to_string(lineNo) + ": pole " + std::to_string(i + 1) +
                           " zawiera niedozwolony znak sterujący (kod " + std::to_string(*code) + ")");
    }
    sink({lineNo, std::move(fields)});
}

std::vector<std::string> CsvReader::splitLine(std::string_view line, char delimiter)
{
    std::vector<std::string> fields;
    std::string field;
    std::size_t i = 0;
    while (true) {
        field.clear();
        // Quoted part: "" stands for one quote, the next lone quote closes it, and an unclosed
        // quote takes the rest of the line.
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
        // Anything after the closing quote up to the delimiter is appended as is: `"a;b"x;c` gives
        // `a;bx` and `c`.
        const std::size_t end = std::min(line.find(delimiter, i), line.size());
        field.append(line.substr(i, end - i));
        fields.push_back(field);
        // A trailing delimiter gives a last empty field: `a;` splits into `a` and an empty field;
        // an empty line gives one empty field.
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
    // colCount() is the last index: with 8 header names column 8 fails here, while a record of 6
    // fields fails below only for columns 6 and 7, naming its line.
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
