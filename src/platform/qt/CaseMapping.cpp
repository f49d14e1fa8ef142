// Letters in lower case, as Qt maps them.
#include "platform/Layer.h"

#include <QString>

std::string layer::LowerCase(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLower().toStdString();
}
