#pragma once

// For failure messages of tests whose figures are those of the fonts that
// tools/install-deps.sh installs: the metric-compatible Liberation Sans,
// which fontconfig gives for Arial and for the window's font.  Another
// family measures otherwise, so the message names the family found.

#include <QFont>
#include <QFontInfo>

#include <string>

inline std::string FontNote(const QFont &font)
{
    return "measured in " + QFontInfo(font).family().toStdString() +
           "; the figures are Liberation Sans's (fonts-liberation2, installed by "
           "tools/install-deps.sh)";
}
