#include "widgets/SplitterSizes.h"

#include <QEvent>
#include <QLayout>
#include <QSplitter>
#include <QWidget>

#include <algorithm>
#include <numeric>

namespace zentrix::gui {

namespace {

int along(const QSplitter* s, const QSize& size)
{
    return s->orientation() == Qt::Horizontal ? size.width() : size.height();
}

int minimumOf(const QSplitter* s, const QWidget* part)
{
    return std::max(along(s, part->minimumSize()), along(s, part->minimumSizeHint()));
}

// The one pending request of a splitter, a child of it watching it being shown and resized.
class PendingPart : public QObject {
public:
    static constexpr const char* kName = "pendingSplitterPart";

    explicit PendingPart(QSplitter* splitter) : QObject(splitter), splitter_(splitter)
    {
        setObjectName(QString::fromLatin1(kName));
        splitter->installEventFilter(this);
    }

    void set(int index, std::function<int()> wanted)
    {
        index_ = index;
        wanted_ = std::move(wanted);
        pending_ = true;
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == splitter_ && pending_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
            apply();
        return false;
    }

private:
    void apply()
    {
        if (!pending_ || !splitter_->isVisible())
            return;
        QList<int> sizes = splitter_->sizes();
        const int n = static_cast<int>(sizes.size());
        if (index_ < 0 || index_ >= n || n < 2)
            return;
        QList<int> minimums;
        for (int i = 0; i < n; ++i)
            minimums << minimumOf(splitter_, splitter_->widget(i));
        const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
        const int needed = std::accumulate(minimums.begin(), minimums.end(), 0);
        if (total <= 0 || total < needed)
            return; // not laid out yet: wait for the next resize
        pending_ = false;

        const int wanted = wanted_();
        const int othersNeed = needed - minimums[index_];
        if (wanted >= minimums[index_] && wanted <= total - othersNeed) {
            const int rest = total - wanted;
            const int others = n - 1;
            for (int i = 0; i < n; ++i)
                sizes[i] = i == index_ ? wanted : rest / others;
        } else {
            // A broken stored size: the default layout, shared by the stretch factors.
            QList<int> stretch;
            for (int i = 0; i < n; ++i) {
                const auto policy = splitter_->widget(i)->sizePolicy();
                stretch << (splitter_->orientation() == Qt::Horizontal ? policy.horizontalStretch()
                                                                        : policy.verticalStretch());
            }
            int sum = std::accumulate(stretch.begin(), stretch.end(), 0);
            if (sum <= 0) {
                stretch.fill(1);
                sum = n;
            }
            for (int i = 0; i < n; ++i)
                sizes[i] = std::max(minimums[i], total * stretch[i] / sum);
        }
        splitter_->setSizes(sizes);
    }

    QSplitter* splitter_;
    int index_ = -1;
    std::function<int()> wanted_;
    bool pending_ = false;
};

constexpr const char* kLaidOutProperty = "zentrixPanelLaidOut";

// Sets the laid-out mark of the panel it watches at the panel's first show.
class LayoutWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->setProperty(kLaidOutProperty, true);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

bool placedByLayout(const QWidget* panel)
{
    const QWidget* parent = panel->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(panel)) >= 0;
}

} // namespace

QSize panelMinimum(const QWidget* panel)
{
    return panel->minimumSize().expandedTo(panel->minimumSizeHint());
}

void watchPanelLayout(QWidget* panel)
{
    if (!panel)
        return;
    if (panel->isVisible()) {
        panel->setProperty(kLaidOutProperty, true);
        return;
    }
    panel->installEventFilter(new LayoutWatch(panel));
}

bool panelWasLaidOut(const QWidget* panel)
{
    return panel && panel->property(kLaidOutProperty).toBool();
}

void applyPanelSize(QWidget* panel, int width, int height)
{
    if (!panel)
        return;
    if (auto* splitter = qobject_cast<QSplitter*>(panel->parentWidget())) {
        const int wanted = splitter->orientation() == Qt::Vertical ? height : width;
        requestSplitterPart(panel, [wanted] { return wanted; });
        return;
    }
    if (placedByLayout(panel))
        return;
    const QSize minimum = panelMinimum(panel);
    if (width >= minimum.width() && height >= minimum.height())
        panel->resize(width, height);
}

QSize panelSizeToStore(const QWidget* panel, std::optional<QSize> stored)
{
    const QSize minimum = panelMinimum(panel);
    if (panelWasLaidOut(panel))
        return panel->size().expandedTo(minimum);
    if (stored && stored->width() >= minimum.width() && stored->height() >= minimum.height())
        return *stored;
    return minimum;
}

bool requestSplitterPart(QWidget* panel, std::function<int()> wanted)
{
    auto* splitter = panel ? qobject_cast<QSplitter*>(panel->parentWidget()) : nullptr;
    if (!splitter || splitter->indexOf(panel) < 0)
        return false;
    // Found by its name: the class has no meta-object of its own.
    auto* pending = static_cast<PendingPart*>(
        splitter->findChild<QObject*>(QString::fromLatin1(PendingPart::kName), Qt::FindDirectChildrenOnly));
    if (!pending)
        pending = new PendingPart(splitter);
    pending->set(splitter->indexOf(panel), std::move(wanted));
    return true;
}

} // namespace zentrix::gui
