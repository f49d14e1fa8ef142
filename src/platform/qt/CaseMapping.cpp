// Letters in lower case, as Qt maps them.
#include "Contract.h"

#include <QString>

std::string qt::LowerCase(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLower().toStdString();
}
