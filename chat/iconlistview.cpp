/*
 * Adapts a QListWidget to the NamedIconList interface. Each entry is one item: its caption shows
 * the name decoded from CP932, and its data holds the raw name bytes and the icon index. Every
 * read comes from those data and never from the caption.
 */
#include "iconlistview.h"

#include "cp932.h"

#include <QByteArray>
#include <QIcon>
#include <QListWidget>

namespace {

QIcon IconFor(const std::array<QPixmap, 4>& icons, int index)
{
    // An icon index outside 0 to 3 gives an empty icon, but the item still stores the index as
    // given, so Icon reads it back unchanged.
    if (index < 0 || index >= static_cast<int>(icons.size()))
        return QIcon();
    return QIcon(icons[static_cast<std::size_t>(index)]);
}

} // namespace

IconListView::IconListView(QListWidget& view, const std::array<QPixmap, 4>& icons)
    : view_(view)
    , icons_(icons)
{
}

int IconListView::Count() const
{
    return view_.count();
}

std::string IconListView::Name(int index) const
{
    const QListWidgetItem* item = view_.item(index);
    // An index with no item reads as an empty name. Icon reads such an index as 0, and SetIcon
    // ignores it.
    if (!item)
        return {};
    const QByteArray raw = item->data(RawNameRole).toByteArray();
    return std::string(raw.constData(), static_cast<std::size_t>(raw.size()));
}

int IconListView::Icon(int index) const
{
    const QListWidgetItem* item = view_.item(index);
    return item ? item->data(IconIndexRole).toInt() : 0;
}

void IconListView::SetIcon(int index, int icon)
{
    QListWidgetItem* item = view_.item(index);
    if (!item)
        return;
    item->setData(IconIndexRole, icon);
    item->setIcon(IconFor(icons_, icon));
}

void IconListView::Append(const std::string& name, int icon)
{
    auto* item = new QListWidgetItem(IconFor(icons_, icon), Cp932::ToUnicode(name));
    item->setData(RawNameRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    item->setData(IconIndexRole, icon);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    view_.addItem(item);
}

void IconListView::Remove(int index)
{
    // takeItem detaches the item without freeing it, so the delete is what frees it. An index with
    // no item gives null, and nothing is deleted.
    delete view_.takeItem(index);
}

void IconListView::Clear()
{
    view_.clear();
}
