// The program's resources, as Qt keeps them in the program (resources.qrc).
#include "Contract.h"

#include <QFile>

std::optional<std::string> qt::ReadResource(const std::string& name)
{
    QFile resource(":/" + QString::fromStdString(name));
    if (!resource.open(QIODevice::ReadOnly))
        return std::nullopt;
    return resource.readAll().toStdString();
}
