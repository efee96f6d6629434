#pragma once

// Reading back the PDFs the tests write, with poppler-utils: a page's text, the document's
// information, its page count.

#include <cstdio>
#include <filesystem>
#include <string>

namespace zentrix::testpdf {

inline bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// What a shell command prints on stdout.
inline std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline std::string quoted(const std::filesystem::path& p)
{
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The text of a PDF (one page, or all pages when page is 0), laid out as on the page.
inline std::string pdfText(const std::filesystem::path& pdf, int page = 0)
{
    const std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return capture("pdftotext -layout" + range + " " + quoted(pdf) + " - 2>/dev/null");
}

inline std::string pdfInfo(const std::filesystem::path& pdf)
{
    return capture("pdfinfo " + quoted(pdf) + " 2>/dev/null");
}

inline int pageCount(const std::filesystem::path& pdf)
{
    const std::string info = pdfInfo(pdf);
    const auto at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

} // namespace zentrix::testpdf
