#include "dialogscene.h"

#include <QListWidgetItem>
#include <QPainter>

#include <stdexcept>

std::array<QPixmap, 4> DialogScene::MakeIcons()
{
    std::array<QPixmap, 4> icons;
    for (QPixmap& icon : icons) {
        icon = QPixmap(16, 16);
        icon.fill(Qt::transparent);
    }
    {
        // 0: no contact, a red crossed-out circle over a grey cable.
        QPainter p(&icons[0]);
        p.setPen(QPen(Qt::darkGray, 2));
        p.drawLine(1, 12, 15, 12);
        p.setPen(QPen(Qt::red, 2));
        p.drawEllipse(3, 1, 10, 10);
        p.drawLine(4, 2, 12, 10);
    }
    {
        // 1: ready, a grey cable.
        QPainter p(&icons[1]);
        p.setPen(QPen(Qt::darkGray, 2));
        p.drawLine(1, 12, 15, 12);
        p.drawLine(8, 3, 8, 12);
    }
    {
        // 2: guest, blue arrows about a green line.
        QPainter p(&icons[2]);
        p.setPen(QPen(Qt::darkGreen, 2));
        p.drawLine(1, 8, 15, 8);
        p.setPen(QPen(Qt::blue, 2));
        p.drawLine(3, 4, 12, 4);
        p.drawLine(12, 4, 9, 1);
        p.drawLine(4, 12, 13, 12);
        p.drawLine(4, 12, 7, 15);
    }
    {
        // 3: host, a node with spokes.
        QPainter p(&icons[3]);
        p.setPen(QPen(QColor(160, 80, 0), 2));
        p.drawLine(8, 8, 1, 1);
        p.drawLine(8, 8, 15, 1);
        p.drawLine(8, 8, 1, 15);
        p.drawLine(8, 8, 15, 15);
        p.setBrush(QColor(255, 160, 0));
        p.drawEllipse(4, 4, 8, 8);
    }
    return icons;
}

DialogScene::Instance& DialogScene::AddInstance(const std::string& name, ChatRole role)
{
    FakeComputer* computer = network.Find(name);
    if (!computer)
        computer = &network.AddComputer(name);
    auto instance = std::make_unique<Instance>();
    instance->name = name;
    instance->mail = std::make_unique<vrNetMail>(MakeFakePlatform(*computer, provider, timers));
    instance->dialog = std::make_unique<TFrm_Setting>(instance->state, icons, *instance->mail);
    // What the chat window's first showing does: Ready, SysMail on "SYS", notification to the dialog.
    instance->state = {0, ChatRole::Ready, ""};
    if (!instance->mail->Open(instance->dialog.get(), "SYS"))
        throw std::runtime_error("SysMail cannot be opened on " + name);
    instance->mail->SetNotify(TFrm_Setting::SysMailNotifyOffset, instance->dialog.get());
    if (role == ChatRole::Host)
        instance->state = {1, role, name};
    else if (role == ChatRole::Guest)
        instance->state = {1, role, "SOMEHOST"};
    else
        instance->state.Role = role;
    instances.push_back(std::move(instance));
    return *instances.back();
}

DialogScene::Instance* DialogScene::Find(const std::string& name)
{
    for (auto& instance : instances)
        if (instance->name == name)
            return instance.get();
    return nullptr;
}

int DialogScene::QueriesFrom(const std::string& name) const
{
    const std::string query = name + "\\?Cond" + '\0';
    int count = 0;
    for (const FakeNetwork::Datagram& d : network.written)
        if (d.from == name && d.path == "\\\\*\\mailslot\\SYS" && d.bytes == query)
            ++count;
    return count;
}

void DialogScene::Settle()
{
    // A query is read on one tick and its answer on the next; a few more cover answers to answers,
    // which must not exist, so the traffic is seen to stop.
    for (int i = 0; i < 4; ++i)
        timers.Tick();
}

int DialogScene::ShownIcon(const QListWidgetItem& item) const
{
    const QImage shown = item.icon().pixmap(16, 16).toImage();
    for (std::size_t k = 0; k < icons.size(); ++k)
        if (shown == icons[k].toImage())
            return static_cast<int>(k);
    return -1;
}
