#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <array>

// The program's pictures, compiled into the program from resources/icons.
namespace KelboResources {

// The picture of that name ("connect", "status2", "kelbo", ...); a null pixmap for an unknown name.
QPixmap Picture(const QString& name);
// The same picture as an icon; Qt derives its greyed form for a disabled button.
QIcon Icon(const QString& name);
// The program's 32 x 32 icon.
QIcon ProgramIcon();
// The four 16 x 16 status pictures, indexed by the status icon index (0 no contact ... 3 host).
std::array<QPixmap, 4> StatusPictures();

} // namespace KelboResources
