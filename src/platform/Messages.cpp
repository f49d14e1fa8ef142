/*
 * Turns an exception's message into the error box's text.
 */
#include "Messages.h"

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    // Compared unsigned, so a closing UTF-8 byte such as 0xA9 counts as above '.'.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}
