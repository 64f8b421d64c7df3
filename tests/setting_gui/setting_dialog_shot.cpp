// Shows the connection dialog of PC1 in host mode after the answers of a small network have arrived
// and saves what it shows as a PNG: PC1 itself ready, PC2 a guest, PC3 hosting, PC4 silent.

#include "dialogscene.h"

#include <QApplication>
#include <QListWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: setting_dialog_shot OUTPUT.png\n");
        return 2;
    }
    DialogScene scene;
    scene.provider.AddDomain("WORKGROUP", {"PC1", "PC2", "PC3", "PC4"});
    DialogScene::Instance& me = scene.AddInstance("PC1", ChatRole::Ready);
    scene.AddInstance("PC2", ChatRole::Guest);
    scene.AddInstance("PC3", ChatRole::Host);
    scene.network.AddComputer("PC4");

    me.dialog->show();
    scene.Settle();
    me.dialog->LV_Network->setCurrentRow(2);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    if (!me.dialog->grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
