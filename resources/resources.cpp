/*
 * Loads the program's PNG pictures by name from the Qt resource prefix :/kelbo/, and builds the
 * icon, the program icon and the four status pictures from Picture.
 */
#include "kelboresources.h"

namespace KelboResources {

QPixmap Picture(const QString& name)
{
    return QPixmap(QStringLiteral(":/kelbo/") + name + QStringLiteral(".png"));
}

QIcon Icon(const QString& name)
{
    return QIcon(Picture(name));
}

QIcon ProgramIcon()
{
    return Icon(QStringLiteral("kelbo"));
}

std::array<QPixmap, 4> StatusPictures()
{
    return {Picture(QStringLiteral("status0")), Picture(QStringLiteral("status1")),
        Picture(QStringLiteral("status2")), Picture(QStringLiteral("status3"))};
}

} // namespace KelboResources
