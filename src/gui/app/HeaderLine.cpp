#include "app/HeaderLine.h"

#include <QHBoxLayout>
#include <QResizeEvent>

namespace zentrix::gui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString& text)
{
    full_ = text;
    setToolTip(text);
    updateShown();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(full_) + 2 * margin(), QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateShown();
}

void ElidedLabel::updateShown()
{
    QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width()));
}

HeaderLine::HeaderLine(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("header"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    fixed_ = new QLabel(this);
    fixed_->setObjectName(QStringLiteral("headerYearAndNumber"));
    fixed_->setTextFormat(Qt::PlainText);
    fixed_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    name_ = new ElidedLabel(this);
    name_->setObjectName(QStringLiteral("headerName"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    layout->addWidget(fixed_);
    layout->addWidget(name_, 1);
}

void HeaderLine::set(const QString& yearAndNumber, const QString& name)
{
    fixed_->setText(yearAndNumber);
    name_->setFullText(name);
}

QString HeaderLine::text() const
{
    if (fixed_->text().isEmpty() && name_->fullText().isEmpty())
        return {};
    return fixed_->text() + QLatin1Char(' ') + name_->fullText();
}

} // namespace zentrix::gui
