#pragma once

#include "chattypes.h"

#include <QPixmap>

#include <array>
#include <string>

class QListWidget;

// A list of names with status icons kept in a QListWidget (the chat window's member list, the
// connection dialog's computer list): one item an entry, the caption the name decoded from CP932, the
// raw name bytes and the icon index in the item's data, so that a name that does not decode is still
// matched and handed on byte for byte.
class IconListView : public NamedIconList {
public:
    static constexpr int RawNameRole = 0x0100; // Qt::UserRole: the name's bytes as a QByteArray
    static constexpr int IconIndexRole = 0x0101; // Qt::UserRole + 1: the status icon index

    // Both are borrowed and must outlive the list.
    IconListView(QListWidget& view, const std::array<QPixmap, 4>& icons);

    int Count() const override;
    std::string Name(int index) const override;
    int Icon(int index) const override;
    void SetIcon(int index, int icon) override;
    void Append(const std::string& name, int icon) override;
    void Remove(int index) override;
    void Clear() override;

private:
    QListWidget& view_;
    const std::array<QPixmap, 4>& icons_;
};
