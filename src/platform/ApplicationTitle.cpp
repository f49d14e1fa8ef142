#include "ApplicationTitle.h"

#include <QString>

std::string ApplicationTitleFromPath(std::string_view executablePath)
{
    std::string_view name = executablePath;
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);

    const QString title = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (title.isEmpty())
        return {};
    // The first character may be a surrogate pair; keep it whole.
    const qsizetype firstLength = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
    return (title.left(firstLength) + title.mid(firstLength).toLower()).toStdString();
}
