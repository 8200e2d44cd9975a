#pragma once

#include <QString>

class QCoreApplication;

namespace quinzola {

// Where Qt's own translations are read from: Qt's translations folder on Debian (the package
// depends on the one that fills it); the translations/ folder beside the program on Windows,
// where the package ships them.
QString pasta_traducoes_do_qt();

// Qt's own texts (the standard buttons of a box, the fields' context menus, the names a screen
// reader says for Qt's own parts) in Brazilian Portuguese, whatever the system's language.
// Installed before the window is made: Qt takes some of them when it builds a control. A file
// that is missing or unreadable leaves Qt's English, and the program goes on; false then.
bool instalar_traducoes_do_qt(QCoreApplication& app);

} // namespace quinzola
