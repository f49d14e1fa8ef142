// The program's resources, as Qt keeps them in the program (resources.qrc).
#include "platform/Layer.h"

#include <QFile>

std::optional<std::string> layer::ReadResource(const std::string& name)
{
    QFile resource(":/" + QString::fromStdString(name));
    if (!resource.open(QIODevice::ReadOnly))
        return std::nullopt;
    return resource.readAll().toStdString();
}
