#include "render/report_renderer.h"

#include <kainjow/mustache.hpp>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>
#include <cstdio>

namespace zentrix::render {

namespace mu = kainjow::mustache;
using reports::Value;

QString polishNumber(double value, int decimals)
{
    static const QLocale pl(QLocale::Polish, QLocale::Poland);
    const double scale = std::pow(10.0, decimals);
    if (std::round(value * scale) == 0)
        value = 0; // never "-0,00"
    return pl.toString(value, 'f', decimals);
}

namespace {

std::string formatted(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Real:
        return polishNumber(v.real).toStdString();
    case Value::Kind::Integer:
        return std::to_string(v.integer);
    case Value::Kind::Text:
        return v.text;
    case Value::Kind::Null:
        break;
    }
    return {};
}

// A flag for sections: neither NULL, nor 0, nor empty text.
bool truthy(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Null:
        return false;
    case Value::Kind::Integer:
        return v.integer != 0;
    case Value::Kind::Real:
        return v.real != 0;
    case Value::Kind::Text:
        return !v.text.empty();
    }
    return false;
}

QString documentTitle(const QString& html)
{
    static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

bool wantsLandscape(const QString& html)
{
    static const QRegularExpression re(
        QStringLiteral("<meta\\s+name\\s*=\\s*\"orientation\"\\s+content\\s*=\\s*\"landscape\""),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(html).hasMatch();
}

QPageLayout pageLayout(bool landscape)
{
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(14, 12, 14, 10), QPageLayout::Millimeter);
}

} // namespace

RenderedReport prepare(const std::string& templateText, const reports::ReportData& data,
                       const std::string& sharedStyle)
{
    mu::data context{mu::data::type::object};
    mu::data list{mu::data::type::list};
    const auto grp = data.columnIndex("grp");
    const std::size_t n = data.rows.size();
    std::size_t group = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& row = data.rows[i];
        mu::data item{mu::data::type::object};
        for (std::size_t c = 0; c < data.columns.size(); ++c) {
            item.set(data.columns[c], formatted(row[c]));
            item.set(data.columns[c] + "_raw", row[c].plain());
            item.set(data.columns[c] + "_yes", mu::data(truthy(row[c])));
        }
        item.set("_n", std::to_string(i + 1));
        item.set("_odd", mu::data(i % 2 == 0));
        if (grp) {
            const std::string key = row[*grp].plain();
            const bool first = i == 0 || data.rows[i - 1][*grp].plain() != key;
            if (first)
                ++group;
            item.set("_first", mu::data(first));
            item.set("_group", std::to_string(group));
            item.set("_later_group", mu::data(group > 1));
            item.set("_last", mu::data(i + 1 == n || data.rows[i + 1][*grp].plain() != key));
        }
        list.push_back(item);
        if (i == 0)
            for (std::size_t c = 0; c < data.columns.size(); ++c) {
                context.set(data.columns[c], formatted(row[c]));
                context.set(data.columns[c] + "_raw", row[c].plain());
                context.set(data.columns[c] + "_yes", mu::data(truthy(row[c])));
            }
    }
    context.set(std::string(reports::kRowsSection), list);
    context.set("style", mu::data(mu::partial([sharedStyle] { return sharedStyle; })));

    mu::mustache tmpl(templateText);
    if (!tmpl.is_valid())
        throw RenderError("Błąd szablonu: " + tmpl.error_message());
    const std::string html = tmpl.render(context);
    if (!tmpl.is_valid())
        throw RenderError("Błąd szablonu: " + tmpl.error_message());

    RenderedReport out;
    out.html = QString::fromStdString(html);
    out.title = documentTitle(out.html);
    out.landscape = wantsLandscape(out.html);
    return out;
}

int paint(const std::vector<RenderedReport>& reports, QPagedPaintDevice& device)
{
    QPainter painter;
    bool started = false;
    int pages = 0;
    for (const RenderedReport& report : reports) {
        const QPageLayout layout = pageLayout(report.landscape);
        device.setPageLayout(layout);
        if (!started) {
            if (!painter.begin(&device))
                throw RenderError("Nie można rozpocząć wydruku.");
            started = true;
        } else {
            device.newPage();
        }
        const int dpi = device.logicalDpiY();
        const QRectF area = layout.paintRectPixels(dpi);
        const qreal footer = dpi * 0.3; // the page line, about 7.5 mm

        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&device);
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        doc.setDocumentMargin(0);
        doc.setHtml(report.html);
        const QSizeF page(area.width(), area.height() - footer);
        doc.setPageSize(page);

        const int count = doc.pageCount();
        pages += count;
        QFont footerFont(QStringLiteral("DejaVu Sans"), 7);
        for (int p = 0; p < count; ++p) {
            if (p > 0)
                device.newPage();
            painter.save();
            const QRectF clip(0, p * page.height(), page.width(), page.height());
            painter.translate(0, -p * page.height());
            painter.setClipRect(clip);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = clip;
            doc.documentLayout()->draw(&painter, ctx);
            painter.restore();

            painter.save();
            painter.setFont(footerFont);
            painter.setPen(QPen(Qt::darkGray, dpi / 150.0));
            const qreal y = area.height() - footer * 0.75;
            painter.drawLine(QPointF(0, y), QPointF(area.width(), y));
            painter.setPen(Qt::black);
            const QRectF line(0, y, area.width(), area.height() - y);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, report.title);
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("Strona %1 z %2").arg(p + 1).arg(count));
            painter.restore();
        }
    }
    if (started)
        painter.end();
    return pages;
}

int writePdf(const std::vector<RenderedReport>& reports, const QString& path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw RenderError("Nie można utworzyć folderu " + info.absolutePath().toStdString());
    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setCreator(QStringLiteral("Zentrix"));
        writer.setResolution(600);
        if (!reports.empty())
            writer.setTitle(reports.front().title);
        pages = paint(reports, writer);
    }
    if (!QFileInfo::exists(path))
        throw RenderError("Nie można zapisać pliku " + path.toStdString());
    return pages;
}

std::unique_ptr<QGuiApplication> ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The toolkit's own notes (a missing runtime folder and the like) would mix with the
    // program's messages on stderr; only its critical messages are kept.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    static int argc = 1;
    static char name[] = "zentrix-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace zentrix::render
