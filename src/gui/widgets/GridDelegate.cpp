/*
 * Edits and draws grid cells according to the column kind the model reports under ColumnKindRole.
 * For Real and Integer cells, setEditorData fills a line edit from the raw value in Polish number
 * format, and setModelData parses the typed text back before handing it to the model's setData.
 * Other kinds, and columns with typedText, pass the text through unchanged. Check-box cells get no
 * editor: paint draws a centred indicator without text, and editorEvent flips Qt::CheckStateRole
 * on a left click released on the box or on Space. The column's decimals and typedText are read
 * from the GridModel, which is reached through one optional proxy.
 */
#include "widgets/GridDelegate.h"

#include "widgets/GridModel.h"
#include "widgets/PolishNumbers.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace zentrix::gui {

namespace {

ColumnKind kindOf(const QModelIndex& index)
{
    // The kind is carried as an int under ColumnKindRole.
    return static_cast<ColumnKind>(index.data(ColumnKindRole).toInt());
}

const GridColumn* columnOf(const QModelIndex& index)
{
    // One proxy level is unwrapped to reach the GridModel. index.column() is then used on the
    // source columns, which assumes the proxy keeps column numbers. Returns null when the model is
    // not a GridModel.
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model());
    const auto* model = qobject_cast<const GridModel*>(proxy ? proxy->sourceModel() : index.model());
    return model ? &model->columns()[index.column()] : nullptr;
}

int decimalsOf(const QModelIndex& index)
{
    const GridColumn* column = columnOf(index);
    // Falls back to two decimals when no GridModel is found.
    return column ? column->decimals : 2;
}

} // namespace

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const ColumnKind kind = kindOf(index);
    // Check boxes get no editor; editorEvent toggles them instead.
    if (kind == ColumnKind::CheckBox)
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // The editor takes the cell's horizontal alignment, so a number is typed where it is shown.
    editor->setAlignment(option.displayAlignment & Qt::AlignHorizontal_Mask);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return QStyledItemDelegate::setEditorData(editor, index);
    const QVariant value = index.data(RawValueRole);
    // The editor is filled from the raw value, reformatted, rather than from the displayed text. A
    // value that is not numeric is shown as its plain text.
    const auto number = polish::toDouble(value);
    switch (kindOf(index)) {
    case ColumnKind::Real:
        line->setText(number ? polish::formatReal(*number, decimalsOf(index)) : value.toString());
        break;
    case ColumnKind::Integer:
        line->setText(number ? polish::formatInteger(qRound64(*number)) : value.toString());
        break;
    default:
        line->setText(value.toString());
        break;
    }
    // All the text is selected, so typing replaces the old value.
    line->selectAll();
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return QStyledItemDelegate::setModelData(editor, model, index);
    const QString text = line->text();
    const ColumnKind kind = kindOf(index);
    const GridColumn* column = columnOf(index);
    // Non-numeric kinds, and numeric columns marked typedText, send the typed text on unparsed.
    if ((kind != ColumnKind::Real && kind != ColumnKind::Integer) || (column && column->typedText)) {
        model->setData(index, text, Qt::EditRole);
        return;
    }
    // Blank input clears the cell by writing an invalid QVariant.
    if (text.trimmed().isEmpty()) {
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    if (kind == ColumnKind::Real) {
        if (const auto value = polish::parseReal(text))
            model->setData(index, *value, Qt::EditRole);
    } else if (const auto value = polish::parseInteger(text)) {
        model->setData(index, *value, Qt::EditRole);
    }
    // Text that is not a number changes nothing: the cell keeps its value.
}

QRect GridDelegate::checkBoxRect(const QStyleOptionViewItem& option, const QWidget* widget)
{
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    // The box is sized by the style's indicator metrics and centred in the cell. editorEvent
    // hit-tests against the same rect, so clicks match the drawing.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (kindOf(index) != ColumnKind::CheckBox)
        return QStyledItemDelegate::paint(painter, option, index);

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QVariant state = index.data(Qt::CheckStateRole);
    // The standard item background is drawn with its own check indicator and text removed, so only
    // the centred box is added on top.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (!state.isValid())
        return; // a blank cell
    QStyleOptionViewItem box = opt;
    box.rect = checkBoxRect(opt, widget);
    // The box state comes from the check value alone, and focus is dropped from the box.
    box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus);
    box.state |= state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    // Cells the model does not make user-checkable are drawn disabled.
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        box.state &= ~QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (kindOf(index) != ColumnKind::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Cells that are not user-checkable ignore every event.
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Swallow presses on the box so that they do not start an editor.
        return mouse->button() == Qt::LeftButton
            && checkBoxRect(option, option.widget).contains(mouse->position().toPoint());
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The toggle happens on release inside the box, so a press that is dragged off the box
        // does nothing.
        toggle = mouse->button() == Qt::LeftButton
            && checkBoxRect(option, option.widget).contains(mouse->position().toPoint());
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
    }
    default:
        break;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Writes the opposite state. Any value other than Checked counts as unchecked, so a blank cell
    // becomes Checked. The result tells whether the model accepted the change.
    return model->setData(index, int(checked ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
}

} // namespace zentrix::gui
